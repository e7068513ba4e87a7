#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace Steinberg
{
class FUnknown;
}

/** Whether a VST3 host that offers menus for parameters has one to give for a parameter.

    JUCE's VST3 wrapper wraps whatever the host's IComponentHandler3::createContextMenu returns,
    a null menu too, and reading that menu then dereferences null. So in a VST3 the face asks
    the host here first, through the component handler the wrapper hands the processor, and
    reads the wrapper's menu only when the host made one. The wrapper hands the handler over
    only if the host set it before connecting its component and controller; without it there
    is no safe way to ask, and the answer is no. In other formats JUCE's host context (if any)
    decides alone. Message thread only. */
class HostMenuCheck
{
public:
    explicit HostMenuCheck (bool inVst3) : vst3 (inVst3) {}
    ~HostMenuCheck();

    /** The host's component handler, or null; a reference is kept until the next call. */
    void setComponentHandler (Steinberg::FUnknown* handler);

    bool hostHasMenuFor (const juce::AudioProcessorParameter&) const;

private:
    const bool vst3;
    Steinberg::FUnknown* handler = nullptr;

    JUCE_DECLARE_NON_COPYABLE (HostMenuCheck)
};
