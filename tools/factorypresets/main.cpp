// tarvo2-factory-presets: writes the factory presets in the formats hosts list themselves, from
// the same table the preset box's "Factory" folder is written from, so the two cannot differ.
//
//   tarvo2-factory-presets [--lv2-bundle DIR] [--vst3 DIR] [--rcp DIR]
//
// Each preset is written as the preset box writes it (an .rcp file, kept in --rcp DIR when
// given), loaded into a processor as the preset box loads it, and that processor's saved state
// is what the hosts get:
//   --lv2-bundle  presets.ttl in the bundle, holding the state as the LV2 wrapper stores it (the
//                 StateString property), and the bundle's manifest.ttl listing them in place of
//                 the unnamed preset the wrapper writes for the one program (which changes nothing)
//   --vst3        NAME.vstpreset: the component state as the VST3 wrapper saves it, in
//                 Steinberg's preset container
#include "PluginProcessor.h"
#include "presets/FactoryPresets.h"

#include <juce_events/juce_events.h>

#include <iostream>

namespace
{
const juce::String pluginUri (JucePlugin_LV2URI);

struct Preset
{
    juce::String name;
    juce::MemoryBlock state; // the processor's getStateInformation once the preset is loaded
};

// The presets as the preset box gives them: the .rcp files of the factory folder, each loaded
// into a fresh instance, whose state is then saved.
bool loadFactoryPresets (const juce::File& rcpFolder, std::vector<Preset>& presets)
{
    juce::ValueTree defaults;
    {
        GuipluginAudioProcessor fresh (GuipluginAudioProcessor::Presets::none);
        defaults = fresh.parameters->copyState();
    }
    if (! rcpFolder.deleteRecursively() || ! writeFactoryPresets (rcpFolder, defaults, ".rcp"))
        return false;

    for (const auto& preset : factoryPresets())
    {
        juce::MemoryBlock bytes;
        if (! rcpFolder.getChildFile (juce::String (preset.name) + ".rcp").loadFileAsData (bytes))
            return false;

        GuipluginAudioProcessor processor (GuipluginAudioProcessor::Presets::none);
        processor.setStateInformation (bytes.getData(), static_cast<int> (bytes.getSize()));
        Preset made { preset.name, {} };
        processor.getStateInformation (made.state);
        presets.push_back (std::move (made));
    }
    return true;
}

// "Drum Bus Glue" -> "drum-bus-glue"
juce::String slug (const juce::String& name)
{
    juce::String result;
    for (auto c : name.toLowerCase())
        result << (juce::CharacterFunctions::isLetterOrDigit (c) ? juce::String::charToString (c) : "-");
    return result;
}

juce::String presetUri (const Preset& preset) { return pluginUri + "/presets/" + slug (preset.name); }

juce::String turtleString (const juce::String& text)
{
    return "\"" + text.replace ("\\", "\\\\").replace ("\"", "\\\"") + "\"";
}

// The LV2 wrapper keeps the whole state in one property, the saved bytes in JUCE's base-64 text,
// an atom:String (a plain literal in Turtle).
bool writeLv2Presets (const juce::File& bundle, const std::vector<Preset>& presets)
{
    const auto manifestFile = bundle.getChildFile ("manifest.ttl");
    const auto manifest = manifestFile.loadFileAsString();
    if (! manifest.contains ("<" + pluginUri + ">"))
        return false;

    // The manifest's statements are separated by blank lines; the presets it has (the wrapper's
    // unnamed one, or ours from an earlier run) go, ours are added.
    juce::String newManifest;
    const auto statements = juce::StringArray::fromTokens (manifest.trimEnd().replace ("\n\n", "\f"), "\f", {});
    for (const auto& statement : statements)
        if (! statement.contains ("a pset:Preset"))
            newManifest << statement << "\n\n";
    if (! newManifest.contains ("@prefix pset:"))
        newManifest = "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n" + newManifest;

    juce::String presetsTtl ("@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
                             "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
                             "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
                             "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n");

    for (const auto& preset : presets)
    {
        const auto uri = "<" + presetUri (preset) + ">";
        const auto head = uri + "\n\ta pset:Preset ;\n\tlv2:appliesTo <" + pluginUri + "> ;\n\trdfs:label " + turtleString (preset.name);
        newManifest << head << " ;\n\trdfs:seeAlso <presets.ttl> .\n\n";
        presetsTtl << "\n"
                   << head << " ;\n\tstate:state [\n\t\t<" << pluginUri << ":StateString> "
                   << turtleString (preset.state.toBase64Encoding()) << "\n\t] .\n";
    }

    return manifestFile.replaceWithText (newManifest.trimEnd() + "\n") && bundle.getChildFile ("presets.ttl").replaceWithText (presetsTtl);
}

// What the VST3 wrapper's getState writes: the processor's state, then the wrapper's own data
// (the host bypass, as a small tree) between a zero and its size, then the wrapper's mark.
juce::MemoryBlock vst3ComponentState (const juce::MemoryBlock& state)
{
    juce::MemoryOutputStream out;
    out.write (state.getData(), state.getSize());
    out.writeInt64 (0);
    juce::ValueTree privateData ("JUCEPrivateData");
    privateData.setProperty ("Bypass", false, nullptr);
    const auto privateStart = out.getDataSize();
    privateData.writeToStream (out);
    out.writeInt64 (static_cast<juce::int64> (out.getDataSize() - privateStart));
    out << "JUCEPrivateData";
    return out.getMemoryBlock();
}

// The class ID of the VST3 processor component as the wrapper declares it (0xABCDEF01,
// 0x9182FAEB, manufacturer code, plug-in code), written as the SDK writes IDs in preset files.
juce::String vst3ComponentClassId()
{
    juce::String id;
    for (juce::uint32 part : { 0xABCDEF01u, 0x9182FAEBu, (juce::uint32) JucePlugin_ManufacturerCode, (juce::uint32) JucePlugin_PluginCode })
        id << juce::String::toHexString ((juce::int64) part).paddedLeft ('0', 8).toUpperCase();
    return id;
}

// Steinberg's .vstpreset: "VST3", version 1, the class ID in 32 characters, the offset of the
// chunk list; the chunks ("Comp", the component state); the list: "List", the number of
// entries, and each entry's ID, offset and size. Numbers little-endian, offsets and sizes 64-bit.
juce::MemoryBlock vstPresetFile (const juce::MemoryBlock& componentState)
{
    constexpr juce::int64 headerSize = 4 + 4 + 32 + 8;
    juce::MemoryOutputStream out;
    out.write ("VST3", 4);
    out.writeInt (1);
    const auto classId = vst3ComponentClassId();
    jassert (classId.length() == 32);
    out.write (classId.toRawUTF8(), 32);
    out.writeInt64 (headerSize + static_cast<juce::int64> (componentState.getSize()));
    jassert (out.getDataSize() == (size_t) headerSize);
    out.write (componentState.getData(), componentState.getSize());
    out.write ("List", 4);
    out.writeInt (1);
    out.write ("Comp", 4);
    out.writeInt64 (headerSize);
    out.writeInt64 (static_cast<juce::int64> (componentState.getSize()));
    return out.getMemoryBlock();
}

bool writeVst3Presets (const juce::File& folder, const std::vector<Preset>& presets)
{
    if (! folder.createDirectory())
        return false;
    // Presets of an earlier build that the table no longer has go.
    for (const auto& old : folder.findChildFiles (juce::File::findFiles, false, "*.vstpreset"))
        old.deleteFile();
    for (const auto& preset : presets)
    {
        const auto bytes = vstPresetFile (vst3ComponentState (preset.state));
        if (! folder.getChildFile (preset.name + ".vstpreset").replaceWithData (bytes.getData(), bytes.getSize()))
            return false;
    }
    return true;
}

int fail (const juce::String& message, int code = 1)
{
    std::cerr << "tarvo2-factory-presets: " << message << std::endl;
    return code;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;

    juce::File lv2Bundle, vst3Folder, rcpFolder;
    for (int i = 1; i < argc; ++i)
    {
        const juce::String option (argv[i]);
        if (i + 1 >= argc)
            return fail (option + " needs a folder", 2);
        const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[++i]));
        if (option == "--lv2-bundle")
            lv2Bundle = folder;
        else if (option == "--vst3")
            vst3Folder = folder;
        else if (option == "--rcp")
            rcpFolder = folder;
        else
            return fail ("usage: tarvo2-factory-presets [--lv2-bundle DIR] [--vst3 DIR] [--rcp DIR]", 2);
    }

    const juce::TemporaryFile scratch;
    const auto rcp = rcpFolder != juce::File() ? rcpFolder : scratch.getFile();
    std::vector<Preset> presets;
    const bool loaded = loadFactoryPresets (rcp, presets);
    if (rcpFolder == juce::File())
        rcp.deleteRecursively();
    if (! loaded)
        return fail ("cannot write or read the factory presets' .rcp files");
    if (lv2Bundle != juce::File() && ! writeLv2Presets (lv2Bundle, presets))
        return fail ("cannot write the LV2 presets into " + lv2Bundle.getFullPathName());
    if (vst3Folder != juce::File() && ! writeVst3Presets (vst3Folder, presets))
        return fail ("cannot write the VST3 presets into " + vst3Folder.getFullPathName());
    return 0;
}
