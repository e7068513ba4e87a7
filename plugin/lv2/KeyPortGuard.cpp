// The LV2 entry points: JUCE's plug-in and editor descriptors (renamed at compile time, see
// plugin/CMakeLists.txt), offered as two plug-ins of one binary.
//
// "Tarvo2" has the main input and output only: its ports are JUCE's without the key's two, the
// later ones numbered down (as they were before the plug-in had a key), and its compressors
// always detect on the programme. "Tarvo2 Side-chain" has JUCE's ports as they are, and its
// key, once the host connects both of its ports, always drives the compressors: silence on it
// means no compression, as with a VST3 key bus turned on and in tarvo2-render --key. Which one
// a user gets is what the user chose to insert; it never changes in the middle of playback.
//
// JUCE's LV2 wrapper turns every bus on and copies every input port into its buffer on each
// run, without asking whether the host connected it: a key port that is not connected reads
// from silence of our own.
#include "PluginProcessor.h"

#include <lv2/core/lv2.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/state/state.h>
#include <lv2/ui/ui.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

extern "C" const LV2_Descriptor* tarvo2JuceLv2Descriptor (uint32_t index);
extern "C" const LV2UI_Descriptor* tarvo2JuceLv2UiDescriptor (uint32_t index);

namespace
{
const LV2_Descriptor& juceDescriptor()
{
    return *tarvo2JuceLv2Descriptor (0);
}

enum class Variant
{
    plain,    // no key ports
    sideChain // JUCE's ports, the key among them
};

/** One instance: JUCE's, and what the guard knows of the key's ports. */
struct GuardedInstance
{
    LV2_Handle juce = nullptr;
    GuipluginAudioProcessor* processor = nullptr;
    Variant variant = Variant::plain;
    uint32_t firstKeyPort = 0;
    std::array<const float*, 2> keyPorts {};
    uint32_t keyPortCount = 0;
    std::vector<float> silence;

    bool isKeyPort (uint32_t port) const noexcept { return port >= firstKeyPort && port < firstKeyPort + keyPortCount; }

    /** The wrapper's port for a port of this plug-in. */
    uint32_t jucePort (uint32_t port) const noexcept
    {
        return variant == Variant::plain && port >= firstKeyPort ? port + keyPortCount : port;
    }

    bool allKeyPortsConnected() const noexcept
    {
        for (uint32_t k = 0; k < keyPortCount; ++k)
            if (keyPorts[k] == nullptr)
                return false;
        return keyPortCount > 0;
    }
};

GuardedInstance& guarded (LV2_Handle h)
{
    return *static_cast<GuardedInstance*> (h);
}

LV2_Handle instantiate (Variant variant, const LV2_Descriptor* d, double rate, const char* bundle, const LV2_Feature* const* features)
{
    GuipluginAudioProcessor::madeOnThisThread = nullptr;
    LV2_Handle inner = juceDescriptor().instantiate (d, rate, bundle, features);
    auto* processor = GuipluginAudioProcessor::madeOnThisThread;
    GuipluginAudioProcessor::madeOnThisThread = nullptr;
    if (inner == nullptr)
        return nullptr;

    auto* g = new GuardedInstance;
    g->juce = inner;
    g->processor = processor;
    g->variant = variant;
    if (processor != nullptr && processor->getBusCount (true) > 1)
    {
        // JUCE numbers the audio inputs first, in the order of the buses' channels.
        g->firstKeyPort = static_cast<uint32_t> (processor->getChannelIndexInProcessBlockBuffer (true, 1, 0));
        g->keyPortCount = static_cast<uint32_t> (juce::jmin (2, processor->getChannelCountOfBus (true, 1)));
        g->silence.assign (static_cast<size_t> (juce::jmax (1, processor->getBlockSize())), 0.0f);
        processor->keyConnected.store (false);
        for (uint32_t k = 0; k < g->keyPortCount; ++k)
            juceDescriptor().connect_port (inner, g->firstKeyPort + k, g->silence.data());
    }
    return g;
}

LV2_Handle instantiatePlain (const LV2_Descriptor* d, double rate, const char* bundle, const LV2_Feature* const* features)
{
    return instantiate (Variant::plain, d, rate, bundle, features);
}

LV2_Handle instantiateSideChain (const LV2_Descriptor* d, double rate, const char* bundle, const LV2_Feature* const* features)
{
    return instantiate (Variant::sideChain, d, rate, bundle, features);
}

void connectPort (LV2_Handle h, uint32_t port, void* data)
{
    auto& g = guarded (h);
    if (g.variant == Variant::sideChain && g.isKeyPort (port))
    {
        auto* samples = static_cast<const float*> (data);
        g.keyPorts[port - g.firstKeyPort] = samples;
        if (samples == nullptr)
            data = g.silence.data();
        if (g.processor != nullptr)
            g.processor->keyConnected.store (g.allKeyPortsConnected(), std::memory_order_relaxed);
    }
    juceDescriptor().connect_port (g.juce, g.jucePort (port), data);
}

void activate (LV2_Handle h)
{
    if (juceDescriptor().activate != nullptr)
        juceDescriptor().activate (guarded (h).juce);
}

void run (LV2_Handle h, uint32_t n)
{
    juceDescriptor().run (guarded (h).juce, n);
}

void deactivate (LV2_Handle h)
{
    if (juceDescriptor().deactivate != nullptr)
        juceDescriptor().deactivate (guarded (h).juce);
}

void cleanup (LV2_Handle h)
{
    auto* g = &guarded (h);
    juceDescriptor().cleanup (g->juce);
    delete g;
}

const LV2_State_Interface* juceState()
{
    return static_cast<const LV2_State_Interface*> (juceDescriptor().extension_data (LV2_STATE__interface));
}

LV2_State_Status save (LV2_Handle h, LV2_State_Store_Function store, LV2_State_Handle state, uint32_t flags, const LV2_Feature* const* features)
{
    return juceState()->save (guarded (h).juce, store, state, flags, features);
}

LV2_State_Status restore (LV2_Handle h, LV2_State_Retrieve_Function retrieve, LV2_State_Handle state, uint32_t flags,
                          const LV2_Feature* const* features)
{
    return juceState()->restore (guarded (h).juce, retrieve, state, flags, features);
}

const void* extensionData (const char* uri)
{
    static const LV2_State_Interface state { save, restore };
    if (std::strcmp (uri, LV2_STATE__interface) == 0 && juceState() != nullptr)
        return &state;
    return juceDescriptor().extension_data (uri);
}

/** The editor reaches the processor through the plug-in's handle: it gets JUCE's. */
LV2UI_Handle instantiateUi (const LV2UI_Descriptor* d, const char* pluginUri, const char* bundle, LV2UI_Write_Function write,
                            LV2UI_Controller controller, LV2UI_Widget* widget, const LV2_Feature* const* features)
{
    std::vector<LV2_Feature> copies;
    for (auto* f = features; f != nullptr && *f != nullptr; ++f)
        copies.push_back (**f);
    for (auto& f : copies)
        if (std::strcmp (f.URI, LV2_INSTANCE_ACCESS_URI) == 0 && f.data != nullptr)
            f.data = guarded (f.data).juce;

    std::vector<const LV2_Feature*> list;
    for (auto& f : copies)
        list.push_back (&f);
    list.push_back (nullptr);
    return tarvo2JuceLv2UiDescriptor (0)->instantiate (d, pluginUri, bundle, write, controller, widget, list.data());
}
} // namespace

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    if (tarvo2JuceLv2Descriptor (0) == nullptr)
        return nullptr;

    static const std::string sideChainUri = std::string (juceDescriptor().URI) + "-sidechain";
    static const LV2_Descriptor descriptors[] {
        { juceDescriptor().URI, instantiatePlain, connectPort, activate, run, deactivate, cleanup, extensionData },
        { sideChainUri.c_str(), instantiateSideChain, connectPort, activate, run, deactivate, cleanup, extensionData },
    };
    return index < std::size (descriptors) ? &descriptors[index] : nullptr;
}

LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor (uint32_t index)
{
    const auto* juceUi = tarvo2JuceLv2UiDescriptor (index);
    if (juceUi == nullptr)
        return nullptr;

    static const LV2UI_Descriptor descriptor = [juceUi] {
        auto d = *juceUi;
        d.instantiate = instantiateUi;
        return d;
    }();
    return &descriptor;
}
