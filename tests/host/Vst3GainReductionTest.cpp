// The gain reduction that hosts read from the VST3's edit controller through PreSonus'
// extension (Presonus::IGainReductionInfo): the plug-in is hosted through JUCE, and a second
// edit controller from the module's factory, connected to the hosted component as a host
// connects its own, answers the host's question.
#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

// The warnings listed here are switched off only for the Steinberg SDK and extension headers
// between this macro and the matching end macro.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wnon-virtual-dtor", "-Wshadow", "-Wunused-parameter", "-Wextra-semi",
                                     "-Wzero-as-null-pointer-constant", "-Wold-style-cast")
#include <juce_audio_processors/format_types/pslextensions/ipslgainreduction.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include <cstdlib>
#include <dlfcn.h>
#include <random>

namespace
{
using namespace Steinberg;

juce::File vst3Bundle()
{
    // A set but empty variable counts as unset, so the built-in bundle path is used.
    const auto* chosen = std::getenv ("TARVO2_VST3_BUNDLE");
    return juce::File (chosen != nullptr && *chosen != 0 ? chosen : TARVO2_VST3_BUNDLE);
}

// Gives null when the object is null or does not offer the interface. A successful query hands
// back a reference that the caller must release, as the test does at its end.
template <typename Interface>
Interface* query (FUnknown* object, const TUID iid)
{
    void* result = nullptr;
    return object != nullptr && object->queryInterface (iid, &result) == kResultOk ? static_cast<Interface*> (result) : nullptr;
}

struct ComponentOf : juce::ExtensionsVisitor
{
    // JUCE calls this only for a VST3 instance; for any other format the pointer stays null, which
    // the test checks.
    void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
    Vst::IComponent* component = nullptr;
};

/** Runs loud noise through the plug-in, through its processing or the host's bypass. */
void play (juce::AudioPluginInstance& plugin, bool bypassed, int blocks)
{
    // A fixed seed of 3 feeds the same noise on every run, so the measured reduction can be
    // repeated.
    std::mt19937 rng (3);
    std::uniform_real_distribution<float> noise (-0.9f, 0.9f);
    juce::MidiBuffer midi;
    // Two channels of 512 samples, the same block size that the instance was created and prepared
    // with.
    juce::AudioBuffer<float> buffer (2, 512);
    for (int b = 0; b < blocks; ++b)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (ch, i, noise (rng));
        if (bypassed)
            plugin.processBlockBypassed (buffer, midi);
        else
            plugin.processBlock (buffer, midi);
    }
}
} // namespace

TEST (Vst3GainReduction, HostsReadTheTotalWhileCompressingAndZeroWhenBypassed)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, vst3Bundle().getFullPathName());
    ASSERT_EQ (types.size(), 1);
    juce::String error;
    auto plugin = format.createInstanceFromDescription (*types[0], 48000.0, 512, error);
    ASSERT_NE (plugin, nullptr) << error;

    ComponentOf visitor;
    plugin->getExtensions (visitor);
    ASSERT_NE (visitor.component, nullptr);
    TUID controllerClass {};
    // The component names the controller class; the factory then builds a second controller from
    // that ID.
    ASSERT_EQ (visitor.component->getControllerClassId (controllerClass), kResultOk);

    // The module JUCE loaded (the same handle again) and its factory.
    const auto module = vst3Bundle().getChildFile ("Contents/x86_64-linux/Tarvo2.so").getFullPathName();
    // RTLD_NOW resolves every symbol at once. This handle holds a reference on the module that the
    // dlclose at the end gives back.
    auto* handle = dlopen (module.toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (handle, nullptr) << dlerror();
    using GetFactory = IPluginFactory* (*) ();
    auto getFactory = reinterpret_cast<GetFactory> (dlsym (handle, "GetPluginFactory"));
    ASSERT_NE (getFactory, nullptr);
    auto* factory = getFactory();
    ASSERT_NE (factory, nullptr);

    void* made = nullptr;
    ASSERT_EQ (factory->createInstance (controllerClass, Vst::IEditController_iid, &made), kResultOk);
    auto* controller = static_cast<Vst::IEditController*> (made);
    controller->initialize (nullptr);
    auto* controllerPoint = query<Vst::IConnectionPoint> (controller, Vst::IConnectionPoint_iid);
    auto* componentPoint = query<Vst::IConnectionPoint> (visitor.component, Vst::IConnectionPoint_iid);
    ASSERT_NE (controllerPoint, nullptr);
    ASSERT_NE (componentPoint, nullptr);
    // The controller gets its reading from the hosted component only through this link. Without
    // it, the reading below would have nothing to report.
    ASSERT_EQ (controllerPoint->connect (componentPoint), kResultOk);

    auto* info = query<Presonus::IGainReductionInfo> (controller, Presonus::IGainReductionInfo_iid);
    ASSERT_NE (info, nullptr);
    // No audio has run yet, so the reading must be exactly zero.
    EXPECT_EQ (info->getGainReductionValueInDb(), 0.0);

    // Pop and Crush at full on loud noise: both compressors at work, the sum reported.
    for (auto* p : plugin->getParameters())
        if (p->getName (100) == "Pop" || p->getName (100) == "Crush")
            p->setValueNotifyingHost (1.0f);
    plugin->prepareToPlay (48000.0, 512);
    // 100 blocks of 512 samples at 48 kHz is about 1.07 s of noise. That is long enough for both
    // compressors to settle.
    play (*plugin, false, 100);
    const double compressing = info->getGainReductionValueInDb();
    EXPECT_LT (compressing, -10.0);
    EXPECT_GT (compressing, -80.0);

    // Four bypassed blocks (2048 samples, about 43 ms) must bring the reading to exactly zero.
    play (*plugin, true, 4);
    EXPECT_EQ (info->getGainReductionValueInDb(), 0.0);

    play (*plugin, false, 4);
    // Four processed blocks only need to pass -3 dB, not the settled level.
    EXPECT_LT (info->getGainReductionValueInDb(), -3.0); // and back when the bypass ends

    // The queried references are released first, and the link is cut before its ends are released.
    // The instance is destroyed before dlclose, so module code stays loaded while its objects are
    // torn down.
    info->release();
    controllerPoint->disconnect (componentPoint);
    componentPoint->release();
    controllerPoint->release();
    controller->terminate();
    controller->release();
    factory->release();
    plugin->releaseResources();
    plugin.reset();
    dlclose (handle);
}
