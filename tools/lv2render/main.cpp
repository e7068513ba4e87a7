// tarvo2-lv2-render: renders an audio file through an LV2 plug-in with lilv, as lilv-based hosts
// (Ardour, Carla, jalv) run plug-ins: found through LV2_PATH, instantiated with the features
// it requires, parameters sent as patch:Set messages on its control port, audio in fixed blocks.
// No JUCE code is involved, so this checks the bundle the way other hosts see it.
//
//   tarvo2-lv2-render IN OUT.wav [--uri URI] [--block N] [--preset URI|LABEL] [--set NAME=VALUE ...] [--at FRAME NAME=VALUE ...]
//                     [--key KEY.wav]
//   tarvo2-lv2-render --describe [--uri URI]     (what hosts list: class, maintainer, licence, version, presets)
//
// --preset applies one of the plug-in's LV2 presets (by URI or label) before the first block, as
// hosts do: lilv reads the preset's state and restores it through the plug-in's state interface.
//
// NAME is a parameter's label ("Heat") or the last part of its URI ("knob4"), or the symbol of
// a control input port (such as the host bypass port, "enabled" being 1 for processing); VALUE
// the plain value (a choice takes its item index). --at changes it at that frame of the input:
// the block is split there, as hosts that automate with sample accuracy do. OUT is 32-bit float WAV, as long as IN, with the
// plug-in's latency left in.
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/patch/patch.h>
#include <lv2/presets/presets.h>
#include <lv2/urid/urid.h>
#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{
// Usage and name errors pass 2; everything else exits with 1.
int fail (const std::string& message, int code = 1)
{
    std::fprintf (stderr, "tarvo2-lv2-render: %s\n", message.c_str());
    return code;
}

// The URID map a host provides: one number per URI, the same for the life of the process.
struct UridMap
{
    // ids maps each URI to its number, and uris holds the URIs in the order they were given out.
    // Number n is uris[n - 1], so 0 is never issued.
    std::unordered_map<std::string, LV2_URID> ids;
    std::vector<std::string> uris;

    LV2_URID map (const char* uri)
    {
        const auto found = ids.find (uri);
        if (found != ids.end())
            return found->second;
        uris.emplace_back (uri);
        // The first new URI gets 1, the second 2, and so on; a URI seen before returns its
        // existing number.
        return ids[uri] = (LV2_URID) uris.size();
    }

    static LV2_URID mapCallback (LV2_URID_Map_Handle h, const char* uri) { return static_cast<UridMap*> (h)->map (uri); }

    static const char* unmapCallback (LV2_URID_Unmap_Handle h, LV2_URID id)
    {
        auto& self = *static_cast<UridMap*> (h);
        // A number that was never issued unmaps to nullptr.
        return id >= 1 && id <= self.uris.size() ? self.uris[id - 1].c_str() : nullptr;
    }
};

struct Setting
{
    std::string name;
    float value;
    // --set settings keep frame 0 and so apply before the first block.
    long long frame = 0;
};

bool parseSetting (const std::string& s, long long frame, std::vector<Setting>& settings, std::string& error)
{
    const auto eq = s.find ('=');
    char* end = nullptr;
    // The number must start right after '=' and run to the end. "Heat=1.5" passes, while "Heat",
    // "Heat=" and "Heat=1.5x" are refused. An empty name such as "=1" passes here and fails later
    // at lookup.
    const float v = eq == std::string::npos ? 0.0f : std::strtof (s.c_str() + eq + 1, &end);
    if (eq == std::string::npos || end == s.c_str() + eq + 1 || *end != 0)
        return (error = "expected NAME=NUMBER, not \"" + s + "\""), false;
    settings.push_back ({ s.substr (0, eq), v, frame });
    return true;
}

struct Options
{
    std::string input, output, preset, key, uri = "https://norvale.audio/plugins/tarvo2";
    int block = 512;
    std::vector<Setting> settings;
    bool describe = false;
};

bool parseArguments (int argc, char** argv, Options& o, std::string& error)
{
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i)
    {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        // Checked before the branches below, so argv[++i] in them always has a value to read.
        if ((a == "--set" || a == "--uri" || a == "--block" || a == "--preset" || a == "--key") && ! hasValue)
            return (error = a + " needs a value"), false;

        // Options and files may come in any order; any argument not starting with "--" counts as a
        // file.
        if (a == "--describe")
            o.describe = true;
        else if (a == "--uri")
            o.uri = argv[++i];
        else if (a == "--block")
            o.block = std::atoi (argv[++i]);
        else if (a == "--preset")
            o.preset = argv[++i];
        else if (a == "--key")
            o.key = argv[++i];
        else if (a == "--set")
        {
            if (! parseSetting (argv[++i], 0, o.settings, error))
                return false;
        }
        else if (a == "--at")
        {
            char* end = nullptr;
            // FRAME is read only when NAME=VALUE follows it. A missing pair, a negative number or
            // trailing text gives -1 or trips the end checks.
            const long long frame = i + 2 < argc ? std::strtoll (argv[i + 1], &end, 10) : -1;
            if (frame < 0 || end == argv[i + 1] || *end != 0)
                return (error = "--at takes FRAME NAME=VALUE, FRAME a whole number of samples from 0"), false;
            // Skips FRAME so that i points at NAME=VALUE, and the loop's ++i then moves past it.
            i += 2;
            if (! parseSetting (argv[i], frame, o.settings, error))
                return false;
        }
        else if (a.rfind ("--", 0) == 0)
            return (error = "unknown option " + a), false;
        else
            files.push_back (a);
    }

    // --describe with no files needs nothing more; with two files the files are still parsed, but
    // main only describes.
    if (o.describe && files.empty())
        return true;
    if (files.size() != 2)
        return (error = "usage: tarvo2-lv2-render IN OUT.wav [--uri URI] [--block N] [--preset URI|LABEL] [--set NAME=VALUE ...] [--at FRAME NAME=VALUE ...] [--key KEY.wav]"), false;
    // The block limit is checked only when rendering, since describing reads no audio.
    if (o.block < 1 || o.block > 8192)
        return (error = "--block must be 1 to 8192"), false;
    o.input = files[0];
    o.output = files[1];
    return true;
}

// Finds a parameter the plug-in accepts through patch:Set, by its label or by the end of its URI
// (JUCE writes a space in a parameter ID as "_20"), ignoring case.
bool sameName (std::string a, std::string b)
{
    // Both strings are normalised the same way: each "_20" becomes a space, then everything is
    // lowercased, so "Input_20Gain" matches "input gain".
    for (auto* text : { &a, &b })
    {
        for (auto at = text->find ("_20"); at != std::string::npos; at = text->find ("_20"))
            text->replace (at, 3, " ");
        for (auto& c : *text)
            c = (char) std::tolower ((unsigned char) c);
    }
    return a == b;
}

std::string findParameter (LilvWorld* world, const LilvPlugin* plugin, const std::string& name)
{
    LilvNode* writable = lilv_new_uri (world, LV2_PATCH__writable);
    LilvNode* label = lilv_new_uri (world, LILV_NS_RDFS "label");
    // The parameters are the objects of the plug-in's patch:writable statements, each one a URI.
    LilvNodes* params = lilv_world_find_nodes (world, lilv_plugin_get_uri (plugin), writable, nullptr);
    std::string found;

    LILV_FOREACH (nodes, it, params)
    {
        const LilvNode* p = lilv_nodes_get (params, it);
        const std::string uri = lilv_node_as_uri (p);
        LilvNode* text = lilv_world_get (world, p, label, nullptr);
        const bool byLabel = text != nullptr && sameName (name, lilv_node_as_string (text));
        // The last part of a URI follows its final ':', '#' or '/'; for "urn:x:knob4" it is
        // "knob4".
        const auto cut = uri.find_last_of (":#/");
        const bool byUri = cut != std::string::npos && sameName (uri.substr (cut + 1), name);
        lilv_node_free (text);
        // A later match overwrites an earlier one, so when several parameters match, the last in
        // lilv's order wins.
        if (byLabel || byUri)
            found = uri;
    }

    lilv_nodes_free (params);
    lilv_node_free (label);
    lilv_node_free (writable);
    return found;
}

// Takes ownership of node and frees it, so it is only given nodes the caller would otherwise free.
// A null node gives an empty string.
std::string text (LilvNode* node)
{
    std::string result = node != nullptr ? lilv_node_as_string (node) : "";
    lilv_node_free (node);
    return result;
}

std::string property (LilvWorld* world, const LilvNode* subject, const char* predicateUri)
{
    LilvNode* predicate = lilv_new_uri (world, predicateUri);
    std::string result = text (lilv_world_get (world, subject, predicate, nullptr));
    lilv_node_free (predicate);
    return result;
}

// The plug-in's presets as hosts list them: each preset's resource loaded, then its label.
struct PresetEntry
{
    std::string uri, label;
};

std::vector<PresetEntry> presetsOf (LilvWorld* world, const LilvPlugin* plugin)
{
    LilvNode* presetClass = lilv_new_uri (world, LV2_PRESETS__Preset);
    LilvNode* label = lilv_new_uri (world, LILV_NS_RDFS "label");
    LilvNodes* presets = lilv_plugin_get_related (plugin, presetClass);
    std::vector<PresetEntry> result;

    LILV_FOREACH (nodes, it, presets)
    {
        const LilvNode* preset = lilv_nodes_get (presets, it);
        // Each preset's own resource is loaded before its label is read, since the label is looked
        // up in the world.
        lilv_world_load_resource (world, preset);
        result.push_back ({ lilv_node_as_uri (preset), text (lilv_world_get (world, preset, label, nullptr)) });
    }

    lilv_nodes_free (presets);
    lilv_node_free (label);
    lilv_node_free (presetClass);
    return result;
}

void describe (LilvWorld* world, const LilvPlugin* plugin)
{
    const LilvNode* uri = lilv_plugin_get_uri (plugin);
    const auto* pluginClass = lilv_plugin_get_class (plugin);
    std::printf ("name: %s\n", text (lilv_plugin_get_name (plugin)).c_str());
    std::printf ("class: %s\n", lilv_node_as_string (lilv_plugin_class_get_label (pluginClass)));
    std::printf ("author: %s\n", text (lilv_plugin_get_author_name (plugin)).c_str());
    std::printf ("email: %s\n", text (lilv_plugin_get_author_email (plugin)).c_str());
    std::printf ("homepage: %s\n", text (lilv_plugin_get_author_homepage (plugin)).c_str());
    std::printf ("license: %s\n", property (world, uri, "http://usefulinc.com/ns/doap#license").c_str());
    LilvNode* releasePredicate = lilv_new_uri (world, "http://usefulinc.com/ns/doap#release");
    LilvNode* release = lilv_world_get (world, uri, releasePredicate, nullptr);
    // The version is the minor and micro numbers. A release revision is printed only when a
    // doap:release node exists.
    std::printf ("version: %s.%s (release %s)\n", property (world, uri, LV2_CORE__minorVersion).c_str(),
                 property (world, uri, LV2_CORE__microVersion).c_str(),
                 release != nullptr ? property (world, release, "http://usefulinc.com/ns/doap#revision").c_str() : "");
    lilv_node_free (release);
    lilv_node_free (releasePredicate);
    // Counts patch:writable parameters the same way findParameter finds them.
    std::printf ("parameters: %u\n", [&] {
        LilvNode* writable = lilv_new_uri (world, LV2_PATCH__writable);
        LilvNodes* params = lilv_world_find_nodes (world, uri, writable, nullptr);
        const auto n = lilv_nodes_size (params);
        lilv_nodes_free (params);
        lilv_node_free (writable);
        return n;
    }());
    for (const auto& preset : presetsOf (world, plugin))
        std::printf ("preset: %s <%s>\n", preset.label.c_str(), preset.uri.c_str());
}

// lilv_state_restore hands port values of the state here; the state holds none of ours, but a
// preset of another plug-in may.
struct PortValues
{
    // Everything setPortValue needs to turn a port symbol into a slot in controls.
    const LilvPlugin* plugin;
    LilvWorld* world;
    std::vector<float>* controls;
    LV2_URID floatType;
};

// Only a float value of float size reaching a known port is written. It goes into that port's slot
// in controls, which the port is connected to; any other value is ignored.
void setPortValue (const char* symbol, void* data, const void* value, uint32_t size, uint32_t type)
{
    auto& ports = *static_cast<PortValues*> (data);
    LilvNode* name = lilv_new_string (ports.world, symbol);
    const LilvPort* port = lilv_plugin_get_port_by_symbol (ports.plugin, name);
    lilv_node_free (name);
    if (port != nullptr && type == ports.floatType && size == sizeof (float))
        std::memcpy (&(*ports.controls)[lilv_port_get_index (ports.plugin, port)], value, sizeof (float));
}

struct Sound
{
    std::vector<float> interleaved;
    int channels = 0;
    int rate = 0;
    sf_count_t frames = 0;
};

bool readSound (const std::string& path, Sound& sound, std::string& error)
{
    SF_INFO info {};
    SNDFILE* file = sf_open (path.c_str(), SFM_READ, &info);
    if (file == nullptr)
        return (error = "cannot read " + path + ": " + sf_strerror (nullptr)), false;
    sound.channels = info.channels;
    sound.rate = info.samplerate;
    sound.frames = info.frames;
    sound.interleaved.resize ((size_t) (info.frames * info.channels));
    const auto got = sf_readf_float (file, sound.interleaved.data(), info.frames);
    sf_close (file);
    if (got != info.frames)
        return (error = "cannot read all of " + path), false;
    // Only mono or stereo is accepted; main copies a mono file into both channels.
    if (sound.channels != 1 && sound.channels != 2)
        return (error = path + " has " + std::to_string (sound.channels) + " channels (1 or 2 expected)"), false;
    return true;
}
} // namespace

int main (int argc, char** argv)
{
    Options o;
    std::string error;
    if (! parseArguments (argc, argv, o, error))
        return fail (error, 2);

    LilvWorld* world = lilv_world_new();
    // lilv reads LV2_PATH here, before any plug-in is looked up.
    lilv_world_load_all (world); // LV2_PATH, as every lilv-based host
    LilvNode* pluginUri = lilv_new_uri (world, o.uri.c_str());
    const LilvPlugin* plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), pluginUri);
    if (plugin == nullptr)
        return fail ("plug-in " + o.uri + " not found in LV2_PATH");

    // Describing stops here, before any audio is read or instance made.
    if (o.describe)
    {
        describe (world, plugin);
        return 0;
    }

    Sound in, key;
    if (! readSound (o.input, in, error))
        return fail (error);
    if (! o.key.empty() && ! readSound (o.key, key, error))
        return fail (error);
    // Only the rates must match. A key shorter than the input is padded with zeros in the render
    // loop.
    if (! o.key.empty() && key.rate != in.rate)
        return fail ("the key " + o.key + " runs at another rate than the input");

    UridMap urids;
    LV2_URID_Map map { &urids, UridMap::mapCallback };
    LV2_URID_Unmap unmap { &urids, UridMap::unmapCallback };

    // Maximum and nominal block length are both the --block value.
    const int32_t blockLength = o.block;
    // Blocks split for changes at given frames are no longer of a fixed length.
    const bool splitBlocks = std::any_of (o.settings.begin(), o.settings.end(), [] (const Setting& s) { return s.frame > 0; });
    // Any change after frame 0 splits blocks down to as little as 1 sample. For the same reason
    // the fixed-length feature is withheld at 812.
    const int32_t shortestBlock = splitBlocks ? 1 : blockLength;
    const float sampleRate = (float) in.rate;
    // The option list ends with an all-zero entry. Its pointers refer to locals that live until
    // main returns.
    const LV2_Options_Option hostOptions[] = {
        { LV2_OPTIONS_INSTANCE, 0, map.map (&urids, LV2_BUF_SIZE__minBlockLength), sizeof (int32_t), map.map (&urids, LV2_ATOM__Int), &shortestBlock },
        { LV2_OPTIONS_INSTANCE, 0, map.map (&urids, LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), map.map (&urids, LV2_ATOM__Int), &blockLength },
        { LV2_OPTIONS_INSTANCE, 0, map.map (&urids, LV2_BUF_SIZE__nominalBlockLength), sizeof (int32_t), map.map (&urids, LV2_ATOM__Int), &blockLength },
        { LV2_OPTIONS_INSTANCE, 0, map.map (&urids, LV2_PARAMETERS__sampleRate), sizeof (float), map.map (&urids, LV2_ATOM__Float), &sampleRate },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
    };

    LV2_Feature mapFeature { LV2_URID__map, &map };
    LV2_Feature unmapFeature { LV2_URID__unmap, &unmap };
    LV2_Feature optionsFeature { LV2_OPTIONS__options, const_cast<LV2_Options_Option*> (hostOptions) };
    LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    LV2_Feature fixedFeature { LV2_BUF_SIZE__fixedBlockLength, nullptr };
    // The null at the end closes the array. With split blocks the fixed-length slot is also null,
    // so the list ends after boundedBlockLength.
    const LV2_Feature* features[] = { &mapFeature, &unmapFeature, &optionsFeature, &boundedFeature, splitBlocks ? nullptr : &fixedFeature, nullptr };

    // Refuse as a host would when the plug-in needs something not offered.
    LilvNodes* required = lilv_plugin_get_required_features (plugin);
    // Every required feature must match the URI of an offered one, and the null slots are stepped
    // over. With split blocks, a plug-in that requires fixed block length is refused here.
    LILV_FOREACH (nodes, it, required)
    {
        const std::string uri = lilv_node_as_uri (lilv_nodes_get (required, it));
        bool offered = false;
        for (const auto* f : features)
            offered = offered || (f != nullptr && uri == f->URI);
        if (! offered)
            return fail ("plug-in requires unsupported feature " + uri);
    }
    lilv_nodes_free (required);

    // The changes, resolved before anything runs so a bad name changes nothing: a parameter
    // takes a patch:Set message, a control port its new value. In the order of their frames.
    struct Change
    {
        long long frame;
        // Non-zero only for a patch:Set parameter, which works because the URID map never issues
        // 0.
        LV2_URID property; // 0 for a control port
        int port;
        float value;
    };
    std::vector<Change> changes;
    for (const auto& s : o.settings)
    {
        // A name is tried as a parameter first and as a port symbol second, so a name that fits
        // both is sent as a parameter.
        const auto uri = findParameter (world, plugin, s.name);
        int port = -1;
        if (uri.empty())
        {
            LilvNode* symbol = lilv_new_string (world, s.name.c_str());
            if (const LilvPort* p = lilv_plugin_get_port_by_symbol (plugin, symbol))
                port = (int) lilv_port_get_index (plugin, p);
            lilv_node_free (symbol);
            if (port < 0)
                return fail ("unknown parameter \"" + s.name + "\"", 2);
        }
        changes.push_back ({ s.frame, uri.empty() ? 0 : map.map (&urids, uri.c_str()), port, s.value });
    }
    // stable_sort keeps command-line order among changes on the same frame, so the later one on
    // the line is applied last.
    std::stable_sort (changes.begin(), changes.end(), [] (const Change& a, const Change& b) { return a.frame < b.frame; });

    LilvInstance* instance = lilv_plugin_instantiate (plugin, in.rate, features);
    if (instance == nullptr)
        return fail ("the plug-in could not be instantiated");

    LilvNode* audioClass = lilv_new_uri (world, LV2_CORE__AudioPort);
    LilvNode* controlClass = lilv_new_uri (world, LV2_CORE__ControlPort);
    LilvNode* atomClass = lilv_new_uri (world, LV2_ATOM__AtomPort);
    LilvNode* inputClass = lilv_new_uri (world, LV2_CORE__InputPort);
    LilvNode* optional = lilv_new_uri (world, LV2_CORE__connectionOptional);
    LilvNode* latencyDesignation = lilv_new_uri (world, LV2_CORE__reportsLatency);
    LilvNode* freeWheeling = lilv_new_uri (world, LV2_CORE__freeWheeling);

    const uint32_t numPorts = lilv_plugin_get_num_ports (plugin);
    // 64 KiB per atom buffer. The uint64_t storage gives the 8-byte alignment atoms need.
    const size_t atomCapacity = 65536;
    std::vector<std::vector<float>> audioIn, audioOut, keyIn;
    // One float per port index. Only control ports use their slot, and each control port is
    // connected to it.
    std::vector<float> controls (numPorts, 0.0f);
    std::vector<uint64_t> atomIn (atomCapacity / 8), atomOut (atomCapacity / 8);
    int latencyPort = -1;
    bool hasAtomIn = false;

    for (uint32_t i = 0; i < numPorts; ++i)
    {
        const LilvPort* port = lilv_plugin_get_port_by_index (plugin, i);
        const bool isInput = lilv_port_is_a (plugin, port, inputClass);

        // An optional audio input is taken to be the side-chain key; a key's channels go to these
        // ports in turn.
        if (lilv_port_is_a (plugin, port, audioClass) && isInput && lilv_port_has_property (plugin, port, optional))
        {
            // An optional input (the side-chain key): given a key, its channels in turn (a mono
            // key in each); without one, left unconnected.
            if (o.key.empty())
                lilv_instance_connect_port (instance, i, nullptr);
            else
            {
                keyIn.emplace_back ((size_t) o.block, 0.0f);
                lilv_instance_connect_port (instance, i, keyIn.back().data());
            }
        }
        else if (lilv_port_is_a (plugin, port, audioClass))
        {
            auto& list = isInput ? audioIn : audioOut;
            // Each audio port gets its own buffer of one block, so no block may be longer than
            // --block.
            list.emplace_back ((size_t) o.block, 0.0f);
            lilv_instance_connect_port (instance, i, list.back().data());
        }
        else if (lilv_port_is_a (plugin, port, controlClass))
        {
            LilvNode* def = nullptr;
            lilv_port_get_range (plugin, port, &def, nullptr, nullptr);
            // Each control starts at the port's default from its range, or at 0 when it has none.
            controls[i] = def != nullptr ? lilv_node_as_float (def) : 0.0f;
            lilv_node_free (def);
            // An output control marked reportsLatency is remembered so that its value can be
            // printed after the render.
            if (! isInput && lilv_port_has_property (plugin, port, latencyDesignation))
                latencyPort = (int) i;
            lilv_instance_connect_port (instance, i, &controls[i]);
        }
        else if (lilv_port_is_a (plugin, port, atomClass))
        {
            // All atom inputs share one buffer, and all atom outputs share another.
            hasAtomIn = hasAtomIn || isInput;
            lilv_instance_connect_port (instance, i, isInput ? atomIn.data() : atomOut.data());
        }
        else if (! lilv_port_has_property (plugin, port, optional))
            return fail ("port " + std::to_string (i) + " has a type this host does not know");
    }

    if (! o.key.empty() && keyIn.empty())
        return fail ("plug-in " + o.uri + " has no side-chain input for the key", 2);

    // Port changes need no messages; only parameter changes need an atom input.
    const bool anyMessage = std::any_of (changes.begin(), changes.end(), [] (const Change& c) { return c.property != 0; });
    if (anyMessage && ! hasAtomIn)
        return fail ("the plug-in has no atom input for parameter messages");

    // The preset is applied after the ports are connected and before activation. Its state may
    // call setPortValue, which writes into controls.
    if (! o.preset.empty())
    {
        const auto presets = presetsOf (world, plugin);
        const auto chosen = std::find_if (presets.begin(), presets.end(), [&o] (const PresetEntry& p) { return p.uri == o.preset || p.label == o.preset; });
        if (chosen == presets.end())
            return fail ("the plug-in has no preset \"" + o.preset + "\"", 2);
        LilvNode* presetNode = lilv_new_uri (world, chosen->uri.c_str());
        LilvState* state = lilv_state_new_from_world (world, &map, presetNode);
        lilv_node_free (presetNode);
        if (state == nullptr)
            return fail ("lilv cannot read the state of preset " + chosen->uri);
        PortValues ports { plugin, world, &controls, map.map (&urids, LV2_ATOM__Float) };
        lilv_state_restore (state, instance, setPortValue, &ports, 0, features);
        lilv_state_free (state);
    }

    // An offline export runs faster than real time; hosts say so on the freewheel port.
    if (const LilvPort* fw = lilv_plugin_get_port_by_designation (plugin, inputClass, freeWheeling))
        controls[lilv_port_get_index (plugin, fw)] = 1.0f;

    // Exactly two non-optional audio inputs and two outputs are required.
    if (audioIn.size() != 2 || audioOut.size() != 2)
        return fail ("expected a stereo plug-in");

    LV2_Atom_Forge forge;
    lv2_atom_forge_init (&forge, &map);
    const LV2_URID patchSet = map.map (&urids, LV2_PATCH__Set);
    const LV2_URID patchProperty = map.map (&urids, LV2_PATCH__property);
    const LV2_URID patchValue = map.map (&urids, LV2_PATCH__value);
    const LV2_URID chunk = map.map (&urids, LV2_ATOM__Chunk);

    SF_INFO outInfo {};
    outInfo.samplerate = in.rate;
    outInfo.channels = 2;
    outInfo.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* out = sf_open (o.output.c_str(), SFM_WRITE, &outInfo);
    if (out == nullptr)
        return fail ("cannot write " + o.output + ": " + sf_strerror (nullptr));

    lilv_instance_activate (instance);
    std::vector<float> block ((size_t) o.block * 2);

    size_t nextChange = 0;
    for (sf_count_t position = 0, n = 0; position < in.frames; position += n)
    {
        // A block ends where the next change is due, so that the change lands on its frame.
        sf_count_t length = std::min<sf_count_t> (o.block, in.frames - position);
        // Changes at or before position are consumed below, so the first later change sets the
        // limit.
        for (size_t c = nextChange; c < changes.size(); ++c)
            if (changes[c].frame > position)
            {
                length = std::min<sf_count_t> (length, changes[c].frame - position);
                break;
            }
        n = length;

        for (sf_count_t s = 0; s < n; ++s)
            for (int ch = 0; ch < 2; ++ch)
                audioIn[(size_t) ch][(size_t) s] = in.interleaved[(size_t) ((position + s) * in.channels + std::min (ch, in.channels - 1))];
        for (size_t k = 0; k < keyIn.size(); ++k)
            for (sf_count_t s = 0; s < n; ++s)
                keyIn[k][(size_t) s] = position + s < key.frames
                                           ? key.interleaved[(size_t) ((position + s) * key.channels + std::min ((int) k, key.channels - 1))]
                                           : 0.0f;

        // The changes due reach the plug-in as events at the start of the block.
        lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (atomIn.data()), atomCapacity);
        LV2_Atom_Forge_Frame sequence;
        lv2_atom_forge_sequence_head (&forge, &sequence, 0);
        // Every change due by now is used: a port change writes its control directly, and a
        // parameter change is forged as a patch:Set at frame 0 of this block.
        for (; nextChange < changes.size() && changes[nextChange].frame <= position; ++nextChange)
        {
            const auto& change = changes[nextChange];
            if (change.property == 0)
            {
                controls[(size_t) change.port] = change.value;
                continue;
            }
            LV2_Atom_Forge_Frame object;
            lv2_atom_forge_frame_time (&forge, 0);
            lv2_atom_forge_object (&forge, &object, 0, patchSet);
            lv2_atom_forge_key (&forge, patchProperty);
            lv2_atom_forge_urid (&forge, change.property);
            lv2_atom_forge_key (&forge, patchValue);
            lv2_atom_forge_float (&forge, change.value);
            lv2_atom_forge_pop (&forge, &object);
        }
        lv2_atom_forge_pop (&forge, &sequence);

        // Before each run the atom output is reset to an empty Chunk whose size is all the space
        // after its header, which tells the plug-in how much it may write.
        auto* outSequence = reinterpret_cast<LV2_Atom*> (atomOut.data());
        outSequence->type = chunk;
        outSequence->size = (uint32_t) (atomCapacity - sizeof (LV2_Atom));

        lilv_instance_run (instance, (uint32_t) n);

        for (sf_count_t s = 0; s < n; ++s)
            for (int ch = 0; ch < 2; ++ch)
                block[(size_t) (s * 2 + ch)] = audioOut[(size_t) ch][(size_t) s];
        // The two channels are interleaved into block for the 32-bit float WAV.
        if (sf_writef_float (out, block.data(), n) != (sf_count_t) n)
            return fail ("cannot write " + o.output);
    }

    lilv_instance_deactivate (instance);
    sf_close (out);

    // The value read is what the plug-in left on the port after the last run.
    if (latencyPort >= 0)
        std::printf ("latency %d samples\n", (int) controls[(size_t) latencyPort]);

    lilv_instance_free (instance);
    for (auto* node : { audioClass, controlClass, atomClass, inputClass, optional, latencyDesignation, freeWheeling, pluginUri })
        lilv_node_free (node);
    lilv_world_free (world);
    return 0;
}
