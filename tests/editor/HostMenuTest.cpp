// The host's entries in a knob's menu, in a VST3 whose host may make no menu: JUCE's wrapper
// wraps whatever the host's component handler returns, null too, and reading it then
// dereferences null. The fake host context here answers the face as that wrapper does.
#include "editor/PluginEditor.h"

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wnon-virtual-dtor", "-Wshadow", "-Wunused-parameter", "-Wextra-semi",
                                     "-Wzero-as-null-pointer-constant", "-Wold-style-cast")
#include <pluginterfaces/base/funknown.h>
#include <pluginterfaces/vst/ivstcontextmenu.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include <gtest/gtest.h>

#include <cstring>

namespace
{
using namespace Steinberg;

/** A host's menu with nothing in it; counts how many are alive. */
struct HostMenu final : Vst::IContextMenu
{
    HostMenu() { ++alive; }
    ~HostMenu() { --alive; }
    static inline int alive = 0;

    uint32 PLUGIN_API addRef() override { return ++references; }
    uint32 PLUGIN_API release() override
    {
        const auto left = --references;
        if (left == 0)
            delete this;
        return left;
    }
    uint32 references = 1;

    tresult PLUGIN_API queryInterface (const TUID, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
    int32 PLUGIN_API getItemCount() override { return 0; }
    tresult PLUGIN_API getItem (int32, Item&, Vst::IContextMenuTarget**) override { return kResultFalse; }
    tresult PLUGIN_API addItem (const Item&, Vst::IContextMenuTarget*) override { return kResultOk; }
    tresult PLUGIN_API removeItem (const Item&, Vst::IContextMenuTarget*) override { return kResultOk; }
    tresult PLUGIN_API popup (UCoord, UCoord) override { return kResultOk; }
};

/** A host's component handler that offers parameter menus, making one or none. */
struct Handler : Vst::IComponentHandler, Vst::IComponentHandler3
{
    explicit Handler (bool makes) : makesMenus (makes) {}

    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        const auto is = [&iid] (const TUID other) { return std::memcmp (iid, other, sizeof (TUID)) == 0; };
        if (is (Vst::IComponentHandler3_iid))
            *obj = static_cast<Vst::IComponentHandler3*> (this);
        else if (is (Vst::IComponentHandler_iid) || is (FUnknown_iid))
            *obj = static_cast<Vst::IComponentHandler*> (this);
        else
        {
            *obj = nullptr;
            return kNoInterface;
        }
        addRef();
        return kResultOk;
    }
    // Lives on the test's stack; the counts only tell that every reference was given back.
    uint32 PLUGIN_API addRef() override { return (uint32) ++references; }
    uint32 PLUGIN_API release() override { return (uint32) --references; }

    tresult PLUGIN_API beginEdit (Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API performEdit (Vst::ParamID, Vst::ParamValue) override { return kResultOk; }
    tresult PLUGIN_API endEdit (Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API restartComponent (int32) override { return kResultOk; }

    Vst::IContextMenu* PLUGIN_API createContextMenu (IPlugView*, const Vst::ParamID*) override
    {
        ++asked;
        return makesMenus ? new HostMenu() : nullptr;
    }

    FUnknown* unknown() { return static_cast<Vst::IComponentHandler*> (this); }

    const bool makesMenus;
    int references = 0, asked = 0;
};

/** As JUCE's VST3 wrapper answers the face: asks the handler, wraps what it gets (null too),
    and reads it when the face asks for the menu's items. */
struct Vst3HostContext : juce::AudioProcessorEditorHostContext
{
    struct Menu : juce::HostProvidedContextMenu
    {
        explicit Menu (Vst::IContextMenu* m) : menu (m) {}
        ~Menu() override
        {
            if (menu != nullptr)
                menu->release();
        }

        juce::PopupMenu getEquivalentPopupMenu() const override
        {
            juce::PopupMenu items;
            if (menu == nullptr)
                ADD_FAILURE() << "the face read a menu the host never made (JUCE's wrapper dereferences null here)";
            else
                items.addItem ("Host entry", [] {});
            return items;
        }
        void showNativeMenu (juce::Point<int>) const override {}

        Vst::IContextMenu* menu;
    };

    explicit Vst3HostContext (Handler* h) : handler (h) {}

    std::unique_ptr<juce::HostProvidedContextMenu> getContextMenuForParameter (const juce::AudioProcessorParameter*) const override
    {
        const Vst::ParamID id = 0;
        return std::make_unique<Menu> (handler != nullptr ? handler->createContextMenu (nullptr, &id) : nullptr);
    }

    Handler* handler;
};
} // namespace

TEST (HostMenu, AVst3HostThatMakesNoMenuLeavesTheKnobsOwnItems)
{
    struct Host
    {
        const char* what;
        bool handsHandlerOver, makesMenus;
        bool hostEntries;
    };
    const Host hosts[] = {
        { "a host whose handler makes no menu", true, false, false },
        { "a host whose handler makes a menu", true, true, true },
        // The wrapper hands the handler over only if the host set it before connecting.
        { "a host whose handler the wrapper did not hand over", false, true, false },
    };

    for (const auto& h : hosts)
    {
        SCOPED_TRACE (h.what);
        Handler handler (h.makesMenus);
        {
            juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
            GuipluginAudioProcessor processor;
            juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
            if (h.handsHandlerOver)
                processor.setIComponentHandler (handler.unknown());

            std::unique_ptr<GuipluginAudioProcessorEditor> editor (dynamic_cast<GuipluginAudioProcessorEditor*> (processor.createEditor()));
            ASSERT_NE (editor, nullptr);
            Vst3HostContext host (&handler);
            editor->setHostContext (&host);

            juce::StringArray items;
            const auto menu = editor->valueEntry.menuFor (*editor->knobs[3]);
            for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
                items.add (it.getItem().isSeparator ? "-" : it.getItem().text);

            auto expected = juce::StringArray (ValueEntry::typeValueItem(), ValueEntry::resetItem);
            if (h.hostEntries)
                expected.addArray (juce::StringArray ("-", "Host entry"));
            EXPECT_EQ (items, expected);
            EXPECT_GE (handler.asked, h.handsHandlerOver ? 1 : 0);
            editor->setHostContext (nullptr);
        }
        EXPECT_EQ (handler.references, 0) << "a reference to the host's handler was kept";
        EXPECT_EQ (HostMenu::alive, 0) << "a host's menu was not released";
    }
}
