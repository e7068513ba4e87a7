// The VST3 entry point: JUCE's plug-in factory (renamed at compile time, see plugin/CMakeLists.txt)
// behind one of ours, whose edit controllers never call the host back from inside a host call.
//
// JUCE's controller tells the host to re-read every parameter (restartComponent) from inside
// setComponentState, and a latency change from inside whichever host call made it, when that
// call comes on the message thread. A host may hold its own locks around such a call: Ardour 7
// takes one in load_preset that its restartComponent then waits for, forever. Here the
// controller is given a component handler of ours that passes edits straight on and posts every
// restart to the message thread, so the host hears of it after its call has returned, as the
// VST3 rules allow (restartComponent belongs on the UI thread, JUCE's message thread).
#include <juce_events/juce_events.h>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wnon-virtual-dtor", "-Wshadow", "-Wunused-parameter", "-Wextra-semi",
                                     "-Wzero-as-null-pointer-constant", "-Wold-style-cast")
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include <atomic>
#include <cstring>
#include <memory>

extern "C" Steinberg::IPluginFactory* PLUGIN_API tarvo2JuceGetPluginFactory();

namespace
{
using namespace Steinberg;

bool sameId (const TUID a, const TUID b) noexcept
{
    return std::memcmp (a, b, sizeof (TUID)) == 0;
}

/** Reference counting for an object of ours that the host holds through an interface. */
class Counted
{
public:
    virtual ~Counted() = default;

protected:
    uint32 retain() noexcept { return ++references; }
    uint32 releaseAndMaybeDelete() noexcept
    {
        const uint32 left = --references;
        if (left == 0)
            delete this;
        return left;
    }

private:
    std::atomic<uint32> references { 1 };
};

/** What the controller reaches the host through: edits pass straight on, restarts go to the
    message thread (several asked for before it runs become one). */
class DeferringHandler final : public Vst::IComponentHandler,
                               public Vst::IComponentHandler2,
                               private Counted,
                               private juce::AsyncUpdater
{
public:
    explicit DeferringHandler (Vst::IComponentHandler* hostHandler) : host (hostHandler)
    {
        if (host != nullptr)
        {
            host->addRef();
            host->queryInterface (Vst::IComponentHandler2::iid, reinterpret_cast<void**> (&host2));
        }
    }

    ~DeferringHandler() override
    {
        cancelPendingUpdate();
        if (host2 != nullptr)
            host2->release();
        if (host != nullptr)
            host->release();
    }

    /** Posted restarts that have not run yet come to nothing once the controller has gone. */
    void detach() noexcept
    {
        attached = false;
        cancelPendingUpdate();
    }

    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        if (sameId (iid, FUnknown::iid) || sameId (iid, Vst::IComponentHandler::iid))
            return answer (static_cast<Vst::IComponentHandler*> (this), obj);
        if (sameId (iid, Vst::IComponentHandler2::iid) && host2 != nullptr)
            return answer (static_cast<Vst::IComponentHandler2*> (this), obj);
        // The host's other interfaces (its context menus, bus activation) as it gives them.
        *obj = nullptr;
        return host != nullptr ? host->queryInterface (iid, obj) : kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return retain(); }
    uint32 PLUGIN_API release() override { return releaseAndMaybeDelete(); }

    tresult PLUGIN_API beginEdit (Vst::ParamID id) override { return host != nullptr ? host->beginEdit (id) : kResultFalse; }
    tresult PLUGIN_API performEdit (Vst::ParamID id, Vst::ParamValue v) override { return host != nullptr ? host->performEdit (id, v) : kResultFalse; }
    tresult PLUGIN_API endEdit (Vst::ParamID id) override { return host != nullptr ? host->endEdit (id) : kResultFalse; }

    tresult PLUGIN_API restartComponent (int32 flags) override
    {
        if (host == nullptr)
            return kResultFalse;
        pendingFlags.fetch_or (flags);
        triggerAsyncUpdate();
        return kResultOk;
    }

    tresult PLUGIN_API setDirty (TBool state) override { return host2->setDirty (state); }
    tresult PLUGIN_API requestOpenEditor (FIDString name) override { return host2->requestOpenEditor (name); }
    tresult PLUGIN_API startGroupEdit() override { return host2->startGroupEdit(); }
    tresult PLUGIN_API finishGroupEdit() override { return host2->finishGroupEdit(); }

private:
    void handleAsyncUpdate() override
    {
        const int32 flags = pendingFlags.exchange (0);
        if (attached && flags != 0)
            host->restartComponent (flags);
    }

    template <typename Interface>
    tresult answer (Interface* i, void** obj)
    {
        addRef();
        *obj = i;
        return kResultOk;
    }

    Vst::IComponentHandler* host = nullptr;
    Vst::IComponentHandler2* host2 = nullptr;
    std::atomic<int32> pendingFlags { 0 };
    std::atomic<bool> attached { true };
};

/** JUCE's edit controller, its component handler replaced by a DeferringHandler; every other
    interface is JUCE's controller's own. */
class Controller final : public Vst::IEditController, private Counted
{
public:
    explicit Controller (Vst::IEditController* juceController) : inner (juceController) {}

    ~Controller() override
    {
        inner->setComponentHandler (nullptr);
        dropHandler();
        inner->release();
    }

    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        if (sameId (iid, FUnknown::iid) || sameId (iid, IPluginBase::iid) || sameId (iid, Vst::IEditController::iid))
        {
            addRef();
            *obj = static_cast<Vst::IEditController*> (this);
            return kResultOk;
        }
        return inner->queryInterface (iid, obj);
    }
    uint32 PLUGIN_API addRef() override { return retain(); }
    uint32 PLUGIN_API release() override { return releaseAndMaybeDelete(); }

    tresult PLUGIN_API initialize (FUnknown* context) override { return inner->initialize (context); }
    tresult PLUGIN_API terminate() override
    {
        const auto result = inner->terminate();
        inner->setComponentHandler (nullptr);
        dropHandler();
        return result;
    }

    tresult PLUGIN_API setComponentHandler (Vst::IComponentHandler* host) override
    {
        dropHandler();
        if (host != nullptr)
            handler = new DeferringHandler (host);
        return inner->setComponentHandler (handler);
    }

    tresult PLUGIN_API setComponentState (IBStream* s) override { return inner->setComponentState (s); }
    tresult PLUGIN_API setState (IBStream* s) override { return inner->setState (s); }
    tresult PLUGIN_API getState (IBStream* s) override { return inner->getState (s); }
    int32 PLUGIN_API getParameterCount() override { return inner->getParameterCount(); }
    tresult PLUGIN_API getParameterInfo (int32 i, Vst::ParameterInfo& info) override { return inner->getParameterInfo (i, info); }
    tresult PLUGIN_API getParamStringByValue (Vst::ParamID id, Vst::ParamValue v, Vst::String128 s) override
    {
        return inner->getParamStringByValue (id, v, s);
    }
    tresult PLUGIN_API getParamValueByString (Vst::ParamID id, Vst::TChar* s, Vst::ParamValue& v) override
    {
        return inner->getParamValueByString (id, s, v);
    }
    Vst::ParamValue PLUGIN_API normalizedParamToPlain (Vst::ParamID id, Vst::ParamValue v) override { return inner->normalizedParamToPlain (id, v); }
    Vst::ParamValue PLUGIN_API plainParamToNormalized (Vst::ParamID id, Vst::ParamValue v) override { return inner->plainParamToNormalized (id, v); }
    Vst::ParamValue PLUGIN_API getParamNormalized (Vst::ParamID id) override { return inner->getParamNormalized (id); }
    tresult PLUGIN_API setParamNormalized (Vst::ParamID id, Vst::ParamValue v) override { return inner->setParamNormalized (id, v); }
    IPlugView* PLUGIN_API createView (FIDString name) override { return inner->createView (name); }

private:
    void dropHandler() noexcept
    {
        if (handler == nullptr)
            return;
        handler->detach();
        handler->release();
        handler = nullptr;
    }

    Vst::IEditController* inner;
    DeferringHandler* handler = nullptr;
};

/** JUCE's factory, handing out its edit controllers wrapped. */
class Factory final : public IPluginFactory3, private Counted
{
public:
    explicit Factory (IPluginFactory* juceFactory) : inner (juceFactory)
    {
        inner->queryInterface (IPluginFactory2::iid, reinterpret_cast<void**> (&inner2));
        inner->queryInterface (IPluginFactory3::iid, reinterpret_cast<void**> (&inner3));
    }

    ~Factory() override;

    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        const bool ours = sameId (iid, FUnknown::iid) || sameId (iid, IPluginFactory::iid) || (sameId (iid, IPluginFactory2::iid) && inner2 != nullptr)
                          || (sameId (iid, IPluginFactory3::iid) && inner3 != nullptr);
        if (! ours)
        {
            *obj = nullptr;
            return kNoInterface;
        }
        addRef();
        *obj = static_cast<IPluginFactory3*> (this);
        return kResultOk;
    }
    uint32 PLUGIN_API addRef() override { return retain(); }
    uint32 PLUGIN_API release() override { return releaseAndMaybeDelete(); }

    tresult PLUGIN_API getFactoryInfo (PFactoryInfo* info) override { return inner->getFactoryInfo (info); }
    int32 PLUGIN_API countClasses() override { return inner->countClasses(); }
    tresult PLUGIN_API getClassInfo (int32 index, PClassInfo* info) override { return inner->getClassInfo (index, info); }
    tresult PLUGIN_API getClassInfo2 (int32 index, PClassInfo2* info) override { return inner2->getClassInfo2 (index, info); }
    tresult PLUGIN_API getClassInfoUnicode (int32 index, PClassInfoW* info) override { return inner3->getClassInfoUnicode (index, info); }
    tresult PLUGIN_API setHostContext (FUnknown* context) override { return inner3->setHostContext (context); }

    tresult PLUGIN_API createInstance (FIDString cid, FIDString iid, void** obj) override
    {
        if (! isControllerClass (cid))
            return inner->createInstance (cid, iid, obj);

        void* made = nullptr;
        const auto result = inner->createInstance (cid, Vst::IEditController::iid, &made);
        if (result != kResultOk || made == nullptr)
            return result;

        auto* controller = new Controller (static_cast<Vst::IEditController*> (made));
        const auto answer = controller->queryInterface (reinterpret_cast<const char*> (iid), obj);
        controller->release();
        return answer;
    }

private:
    bool isControllerClass (FIDString cid)
    {
        for (int32 i = 0; i < inner->countClasses(); ++i)
        {
            PClassInfo info {};
            if (inner->getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, kVstComponentControllerClass) == 0
                && sameId (info.cid, reinterpret_cast<const char*> (cid)))
                return true;
        }
        return false;
    }

    IPluginFactory* inner;
    IPluginFactory2* inner2 = nullptr;
    IPluginFactory3* inner3 = nullptr;
};

Factory* liveFactory = nullptr;

Factory::~Factory()
{
    if (inner3 != nullptr)
        inner3->release();
    if (inner2 != nullptr)
        inner2->release();
    inner->release();
    if (liveFactory == this)
        liveFactory = nullptr;
}
} // namespace

extern "C" SMTG_EXPORT_SYMBOL IPluginFactory* PLUGIN_API GetPluginFactory()
{
    // One factory while the host holds it, as JUCE's own: a host that asks again gets it again.
    if (liveFactory != nullptr)
    {
        liveFactory->addRef();
        return liveFactory;
    }
    auto* juceFactory = tarvo2JuceGetPluginFactory();
    if (juceFactory == nullptr)
        return nullptr;
    liveFactory = new Factory (juceFactory);
    return liveFactory;
}
