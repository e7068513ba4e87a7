#include "processor/HostMenuCheck.h"

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wnon-virtual-dtor", "-Wshadow", "-Wunused-parameter", "-Wextra-semi",
                                     "-Wzero-as-null-pointer-constant", "-Wold-style-cast")
#include <pluginterfaces/base/funknown.h>
#include <pluginterfaces/vst/ivstcontextmenu.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

namespace
{
/** The parameter's VST3 ID as JUCE's wrapper makes it: the hash of its ID, with the top bit
    cleared (JUCE_USE_STUDIO_ONE_COMPATIBLE_PARAMETERS). */
Steinberg::Vst::ParamID vst3IdOf (const juce::AudioProcessorParameter& parameter)
{
    const auto* withId = dynamic_cast<const juce::AudioProcessorParameterWithID*> (&parameter);
    const auto id = withId != nullptr ? withId->getParameterID() : juce::String (parameter.getParameterIndex());
    return static_cast<Steinberg::Vst::ParamID> (id.hashCode()) & 0x7fffffffu;
}
} // namespace

HostMenuCheck::~HostMenuCheck()
{
    setComponentHandler (nullptr);
}

void HostMenuCheck::setComponentHandler (Steinberg::FUnknown* newHandler)
{
    if (newHandler != nullptr)
        newHandler->addRef();
    if (handler != nullptr)
        handler->release();
    handler = newHandler;
}

bool HostMenuCheck::hostHasMenuFor (const juce::AudioProcessorParameter& parameter) const
{
    if (! vst3)
        return true;
    if (handler == nullptr)
        return false;

    void* found = nullptr;
    if (handler->queryInterface (Steinberg::Vst::IComponentHandler3_iid, &found) != Steinberg::kResultOk || found == nullptr)
        return false; // JUCE's wrapper offers no menu then either

    auto* menus = static_cast<Steinberg::Vst::IComponentHandler3*> (found);
    // JUCE keeps the view it asks with to itself; a host that needs it to make a menu makes
    // none here, and the face then shows its own items only.
    const auto id = vst3IdOf (parameter);
    auto* menu = menus->createContextMenu (nullptr, &id);
    menus->release();

    if (menu == nullptr)
        return false;
    menu->release();
    return true;
}
