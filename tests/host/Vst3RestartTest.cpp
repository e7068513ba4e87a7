// A VST3 host that holds its own lock around its calls into the edit controller (Ardour 7 does
// in load_preset) must never be called back from inside them: the controller's restarts reach
// the host once its call has returned. Driven as such a host drives the module: its factory, an
// edit controller, a component handler of the test's that notes when restarts arrive.
#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wnon-virtual-dtor", "-Wshadow", "-Wunused-parameter", "-Wextra-semi",
                                     "-Wzero-as-null-pointer-constant", "-Wold-style-cast")
#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include "support/WaitFor.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <thread>

namespace
{
using namespace Steinberg;

juce::File vst3Bundle()
{
    const auto* chosen = std::getenv ("TARVO2_VST3_BUNDLE");
    return juce::File (chosen != nullptr && *chosen != 0 ? chosen : TARVO2_VST3_BUNDLE);
}

/** The host's side: counts restarts, and those that come while a host call is under way. */
class RecordingHandler final : public Vst::IComponentHandler
{
public:
    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        if (std::memcmp (iid, FUnknown::iid, sizeof (TUID)) == 0 || std::memcmp (iid, Vst::IComponentHandler::iid, sizeof (TUID)) == 0)
        {
            *obj = this;
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
    tresult PLUGIN_API beginEdit (Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API performEdit (Vst::ParamID, Vst::ParamValue) override { return kResultOk; }
    tresult PLUGIN_API endEdit (Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API restartComponent (int32 flags) override
    {
        // From inside the call it would come on the calling thread, before the call returns.
        const bool inside = insideHostCall && std::this_thread::get_id() == hostThread;
        (inside ? restartsInside : restartsAfter) += 1;
        restartFlags |= flags;
        return kResultOk;
    }

    const std::thread::id hostThread = std::this_thread::get_id();
    std::atomic<bool> insideHostCall { false };
    std::atomic<int> restartsInside { 0 }, restartsAfter { 0 }, restartFlags { 0 };
};

/** An empty state stream: the controller takes the values from its component. */
class EmptyStream final : public IBStream
{
public:
    tresult PLUGIN_API queryInterface (const TUID, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
    tresult PLUGIN_API read (void*, int32, int32* numBytesRead) override
    {
        if (numBytesRead != nullptr)
            *numBytesRead = 0;
        return kResultOk;
    }
    tresult PLUGIN_API write (void*, int32, int32* numBytesWritten) override
    {
        if (numBytesWritten != nullptr)
            *numBytesWritten = 0;
        return kResultFalse;
    }
    tresult PLUGIN_API seek (int64, int32, int64* result) override
    {
        if (result != nullptr)
            *result = 0;
        return kResultOk;
    }
    tresult PLUGIN_API tell (int64* pos) override
    {
        *pos = 0;
        return kResultOk;
    }
};
} // namespace

TEST (Vst3Restart, ControllerTellsTheHostOfRestartsOnlyAfterItsCallReturns)
{
    const auto module = vst3Bundle().getChildFile ("Contents/x86_64-linux/Tarvo2.so").getFullPathName();
    auto* handle = dlopen (module.toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (handle, nullptr) << dlerror();
    using Entry = bool (*) (void*);
    if (auto moduleEntry = reinterpret_cast<Entry> (dlsym (handle, "ModuleEntry")))
        moduleEntry (handle);
    using GetFactory = IPluginFactory* (*) ();
    auto* factory = reinterpret_cast<GetFactory> (dlsym (handle, "GetPluginFactory"))();
    ASSERT_NE (factory, nullptr);

    // The factory's classes, as a host finds them; the component first, as hosts make it (it
    // keeps the module's message thread running).
    TUID componentClass {}, controllerClass {};
    for (int32 i = 0; i < factory->countClasses(); ++i)
    {
        PClassInfo info {};
        if (factory->getClassInfo (i, &info) != kResultOk)
            continue;
        if (std::strcmp (info.category, kVstComponentControllerClass) == 0)
            std::memcpy (controllerClass, info.cid, sizeof (TUID));
        if (std::strcmp (info.category, kVstAudioEffectClass) == 0)
            std::memcpy (componentClass, info.cid, sizeof (TUID));
    }

    void* made = nullptr;
    ASSERT_EQ (factory->createInstance (reinterpret_cast<const char*> (componentClass), Vst::IComponent::iid, &made), kResultOk);
    auto* component = static_cast<Vst::IComponent*> (made);
    ASSERT_EQ (component->initialize (nullptr), kResultOk);

    ASSERT_EQ (factory->createInstance (reinterpret_cast<const char*> (controllerClass), Vst::IEditController::iid, &made), kResultOk);
    auto* controller = static_cast<Vst::IEditController*> (made);
    ASSERT_EQ (controller->initialize (nullptr), kResultOk);
    RecordingHandler host;
    ASSERT_EQ (controller->setComponentHandler (&host), kResultOk);

    // As Ardour's preset loading: the component's state, then the controller's sync with it.
    EmptyStream state;
    host.insideHostCall = true;
    controller->setComponentState (&state);
    host.insideHostCall = false;

    EXPECT_EQ (host.restartsInside.load(), 0);
    EXPECT_TRUE (testutil::waitFor ([&host] { return host.restartsAfter.load() > 0; }, 5000)) << "the restart never came";
    EXPECT_NE (host.restartFlags.load() & Vst::kParamValuesChanged, 0);

    controller->setComponentHandler (nullptr);
    controller->terminate();
    controller->release();
    component->terminate();
    component->release();
    factory->release();
    using Exit = bool (*)();
    if (auto moduleExit = reinterpret_cast<Exit> (dlsym (handle, "ModuleExit")))
        moduleExit();
    dlclose (handle);
}
