// The editor inside a host's window leaves the keyboard to the host: clicks and menus on the
// face do not take it, an open text field takes it and gives it back when it closes. The editor
// is put into a plain X window of the test's own the way JUCE's VST3 and LV2 wrappers do it
// (added to the desktop with the host's window as its parent) and clicked with XTest.
#include "support/ProcessorFixture.h"
#include "support/TestEnvironment.h"
#include "state/ParameterTable.h"

#include "editor/PluginEditor.h"

#include "support/HostWindow.h"

#include <functional>

using namespace testutil;

namespace
{
struct EmbeddedEditor
{
    HostWindow host;
    GuipluginAudioProcessor processor;
    std::unique_ptr<GuipluginAudioProcessorEditor> editor { dynamic_cast<GuipluginAudioProcessorEditor*> (processor.createEditor()) };

    /** Puts the face on screen, inside the host's window or (no parent) in a window of its own. */
    void show (bool embedded)
    {
        ASSERT_TRUE (host.isOpen());
        ASSERT_NE (editor, nullptr);
        editor->addToDesktop (embedded ? 0 : juce::ComponentPeer::windowHasTitleBar, embedded ? host.parentHandle() : nullptr);
        editor->setVisible (true);
        ASSERT_TRUE (waitFor ([this] { return editor->isShowing() && HostWindow::windowOf (*editor) != 0; }));
        ASSERT_TRUE (host.takeKeyboard()) << "the host's window could not take the keyboard";
        host.pointTo (*editor); // the user's pointer arrives over the face
    }

    ::Window faceWindow() const { return HostWindow::windowOf (*editor); }

    void expectHostHasKeyboard (const char* when) const
    {
        EXPECT_EQ (host.focus(), host.id()) << when << ", the keyboard went to window " << host.focus()
                                            << " (the face's is " << faceWindow() << ")";
    }

    /** The window of the open menu, if any. */
    static juce::Component* openMenu (const juce::Component& face)
    {
        for (int i = juce::ComponentPeer::getNumPeers(); --i >= 0;)
            if (auto* peer = juce::ComponentPeer::getPeer (i))
                if (&peer->getComponent() != face.getTopLevelComponent() && peer->getComponent().isShowing())
                    return &peer->getComponent();
        return nullptr;
    }

    /** Chooses the menu's last item (in the preset menu a preset file: the folders come
        first), or its first. */
    bool chooseLastMenuItem (bool first = false)
    {
        auto* menu = openMenu (*editor);
        if (menu == nullptr)
            return false;

        juce::Component* last = nullptr;
        for (auto* item : menu->getChildren())
            if (item->isVisible() && (last == nullptr || (first ? item->getY() < last->getY() : item->getBottom() > last->getBottom())))
                last = item;
        if (last == nullptr)
            return false;

        // While the button is down on the item, the menu's window is there to take the keyboard.
        host.pointTo (*last);
        host.pressButton (true);
        expectHostHasKeyboard ("with the button down on a menu item");
        host.pressButton (false);
        return waitFor ([this] { return ! editor->presetBox.isPopupActive() && openMenu (*editor) == nullptr; }, 3000);
    }

    juce::TextEditor* openField() const
    {
        std::function<juce::TextEditor*(juce::Component&)> find = [&] (juce::Component& c) -> juce::TextEditor* {
            for (auto* child : c.getChildren())
            {
                if (auto* text = dynamic_cast<juce::TextEditor*> (child))
                    return text;
                if (auto* inner = find (*child))
                    return inner;
            }
            return nullptr;
        };
        return find (*editor);
    }
};

/** Counts the mouse presses that reach the face's controls. */
struct Presses : juce::MouseListener
{
    void mouseDown (const juce::MouseEvent& e) override { names.add (e.eventComponent->getName()); }
    juce::StringArray names;
};
} // namespace

// Needs an X display (the test run gives it a virtual one).
TEST (HostKeyboardFocus, OnScreenClicksOnTheEmbeddedFaceLeaveTheKeyboardWithTheHost)
{
    REQUIRE_X_DISPLAY();

    struct Touch
    {
        const char* what;
        std::function<void (EmbeddedEditor&)> act;
        std::function<bool (EmbeddedEditor&, const Presses&)> reached; // the face did get the input
    };
    const Touch touches[] = {
        { "a click on the Heat knob",
          [] (EmbeddedEditor& e) { e.host.click (*e.editor->knobs[3]); },
          [] (EmbeddedEditor&, const Presses& p) { return p.names.contains ("Knob4"); } },
        { "a drag on the Input Gain knob",
          [] (EmbeddedEditor& e) {
              e.host.pointTo (*e.editor->knobs[1]);
              e.host.pressButton (true);
              e.host.pointTo (e.faceWindow(), HostWindow::centreInWindow (*e.editor->knobs[1]) - juce::Point<int> (0, 40));
              e.host.pressButton (false);
          },
          [] (EmbeddedEditor& e, const Presses&) { return real (e.processor, Params::knobs[1]) > 0.0f; } },
        { "a click on the H1H2 switch",
          [] (EmbeddedEditor& e) { e.host.click (e.editor->h1h2Button); },
          [] (EmbeddedEditor& e, const Presses&) { return real (e.processor, Params::h1h2) > 0.5f; } },
        { "a click on the preset box, then on a preset in its menu",
          [] (EmbeddedEditor& e) {
              e.editor->presetBox.setSelectedId (0, juce::dontSendNotification);
              e.host.click (e.editor->presetBox);
              ASSERT_TRUE (waitFor ([&] { return EmbeddedEditor::openMenu (*e.editor) != nullptr; }, 3000)) << "no menu";
              e.expectHostHasKeyboard ("with the menu open");
              EXPECT_TRUE (e.chooseLastMenuItem()) << "the menu stayed open";
          },
          [] (EmbeddedEditor& e, const Presses&) { return e.editor->presetBox.getSelectedId() != 0; } },
    };

    for (const auto& touch : touches)
    {
        SCOPED_TRACE (touch.what);
        EmbeddedEditor e;
        e.show (true);
        if (::testing::Test::HasFatalFailure())
            return;

        Presses presses;
        e.editor->addMouseListener (&presses, true);
        touch.act (e);
        // Once the face has the input, and the messages it posted meanwhile have run, so has
        // any taking of the keyboard it caused.
        EXPECT_TRUE (waitFor ([&] { return touch.reached (e, presses); })) << "the face did not get the input";
        EXPECT_TRUE (runPendingMessages());
        e.editor->removeMouseListener (&presses);
        e.expectHostHasKeyboard ("afterwards");
    }
}

TEST (HostKeyboardFocus, OnScreenAnOpenTextFieldHasTheKeyboardUntilItCloses)
{
    REQUIRE_X_DISPLAY();

    struct Closing
    {
        const char* what;
        std::function<void (EmbeddedEditor&)> close;
    };
    const Closing closings[] = {
        { "the Escape key", [] (EmbeddedEditor& e) { e.host.type (XK_Escape); } },
        { "the Return key", [] (EmbeddedEditor& e) { e.host.type (XK_Return); } },
        { "a click on a knob", [] (EmbeddedEditor& e) { e.host.click (*e.editor->knobs[3]); } },
    };

    for (const auto& closing : closings)
    {
        SCOPED_TRACE (closing.what);
        EmbeddedEditor e;
        // The preset box's text, made editable: the face's one text field JUCE shows on a click.
        e.editor->presetBox.setEditableText (true);
        e.show (true);
        if (::testing::Test::HasFatalFailure())
            return;

        const auto presetName = e.editor->presetBox.getText();
        e.host.click (e.editor->presetBox);
        ASSERT_TRUE (waitFor ([&] { return e.openField() != nullptr; }, 3000)) << "no text field opened";
        EXPECT_TRUE (waitFor ([&] { return e.host.focus() == e.faceWindow(); }, 3000))
            << "the open field did not get the keyboard; it is with window " << e.host.focus();

        // Typed keys reach the field: End takes the caret from the start of the name to its end.
        ASSERT_NE (e.openField(), nullptr);
        ASSERT_GT (presetName.length(), 0);
        EXPECT_EQ (e.openField()->getCaretPosition(), 0);
        e.host.type (XK_End);
        EXPECT_TRUE (waitFor ([&] { return e.openField() != nullptr && e.openField()->getCaretPosition() == presetName.length(); }))
            << "End did not reach the field";

        closing.close (e);
        EXPECT_TRUE (waitFor ([&] { return e.openField() == nullptr; }, 3000)) << "the field stayed open";
        EXPECT_TRUE (waitFor ([&] { return e.host.focus() == e.host.id(); }, 3000))
            << "the keyboard was not given back; it is with window " << e.host.focus();
        EXPECT_EQ (e.editor->presetBox.getText(), presetName);
    }
}

TEST (HostKeyboardFocus, OnScreenTheStandaloneAppsWindowTakesTheKeyboardOnAClick)
{
    REQUIRE_X_DISPLAY();

    // As the Standalone app makes its processor and shows the face: in a window of its own.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    EmbeddedEditor e;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    ASSERT_EQ (e.processor.wrapperType, juce::AudioProcessor::wrapperType_Standalone);

    e.show (false);
    if (::testing::Test::HasFatalFailure())
        return;

    e.host.click (*e.editor->knobs[3]);
    EXPECT_TRUE (waitFor ([&] { return e.host.focus() == e.faceWindow(); }, 3000))
        << "the keyboard is with window " << e.host.focus() << ", not the app's " << e.faceWindow();
}

TEST (HostKeyboardFocus, OnScreenTheTypedValueFieldHasTheKeyboardUntilItCloses)
{
    REQUIRE_X_DISPLAY();

    EmbeddedEditor e;
    e.show (true);
    if (::testing::Test::HasFatalFailure())
        return;

    // A right-click on Heat, then "Type a value…", the menu's first item.
    auto& heat = *e.editor->knobs[3];
    e.host.pointTo (heat);
    e.host.pressButton (true, 3);
    e.host.pressButton (false, 3);
    ASSERT_TRUE (waitFor ([&] { return EmbeddedEditor::openMenu (*e.editor) != nullptr; }, 3000)) << "no menu";
    e.expectHostHasKeyboard ("with the knob's menu open");
    EXPECT_TRUE (e.chooseLastMenuItem (true)) << "the menu stayed open";

    ASSERT_TRUE (waitFor ([&] { return e.editor->valueEntry.getOpenField() != nullptr; }, 3000)) << "no text field opened";
    EXPECT_TRUE (waitFor ([&] { return e.host.focus() == e.faceWindow(); }, 3000))
        << "the open field did not get the keyboard; it is with window " << e.host.focus();

    // The typed keys replace the value shown, and Return sets it.
    for (KeySym key : { (KeySym) XK_1, (KeySym) XK_period, (KeySym) XK_5, (KeySym) XK_Return })
        e.host.type (key);

    EXPECT_TRUE (waitFor ([&] { return e.editor->valueEntry.getOpenField() == nullptr; }, 3000)) << "the field stayed open";
    EXPECT_NEAR (real (e.processor, Params::heat), 1.5f, 1.0e-4f);
    EXPECT_TRUE (waitFor ([&] { return e.host.focus() == e.host.id(); }, 3000))
        << "the keyboard was not given back; it is with window " << e.host.focus();
}

TEST (HostKeyboardFocus, OnScreenAValueFieldOpenedByAClickInTheMenuHasTheKeyboardInTheAppsWindow)
{
    REQUIRE_X_DISPLAY();

    // As the Standalone app shows the face: in a window of its own, which JUCE lets take the
    // keyboard. The menu's item is chosen with the mouse, whose click gives the menu's window
    // the keyboard for a moment.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    EmbeddedEditor e;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    e.show (false);
    if (::testing::Test::HasFatalFailure())
        return;

    const auto powerBefore = real (e.processor, Params::power);
    auto& heat = *e.editor->knobs[3];
    e.host.pointTo (heat);
    e.host.pressButton (true, 3);
    e.host.pressButton (false, 3);
    ASSERT_TRUE (waitFor ([&] { return EmbeddedEditor::openMenu (*e.editor) != nullptr; }, 3000)) << "no menu";

    auto* menu = EmbeddedEditor::openMenu (*e.editor);
    juce::Component* typeItem = nullptr;
    for (auto* item : menu->getChildren())
        if (item->isVisible() && (typeItem == nullptr || item->getY() < typeItem->getY()))
            typeItem = item;
    ASSERT_NE (typeItem, nullptr);
    e.host.click (*typeItem);

    ASSERT_TRUE (waitFor ([&] { return e.editor->valueEntry.getOpenField() != nullptr; }, 3000)) << "no text field opened";
    EXPECT_TRUE (waitFor ([&] { return e.editor->valueEntry.getOpenField()->hasKeyboardFocus (false); }, 3000))
        << "the open field does not have the keyboard; "
        << (juce::Component::getCurrentlyFocusedComponent() != nullptr ? juce::Component::getCurrentlyFocusedComponent()->getName() : juce::String ("nothing"))
        << " has";

    for (KeySym key : { (KeySym) XK_1, (KeySym) XK_period, (KeySym) XK_2, (KeySym) XK_5, (KeySym) XK_Return })
        e.host.type (key);

    EXPECT_TRUE (waitFor ([&] { return e.editor->valueEntry.getOpenField() == nullptr; }, 3000)) << "the field stayed open";
    EXPECT_NEAR (real (e.processor, Params::heat), 1.25f, 1.0e-4f);
    EXPECT_EQ (real (e.processor, Params::power), powerBefore) << "a key reached the power switch";

    // The keyboard stays with the app's window, on none of the face's controls: Return and
    // Space now act on nothing.
    EXPECT_EQ (e.host.focus(), e.faceWindow());
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    EXPECT_TRUE (focused == nullptr || ! e.editor->isParentOf (focused)) << focused->getName() << " has the keyboard";
    e.host.type (XK_Return);
    e.host.type (XK_space);
    EXPECT_EQ (real (e.processor, Params::power), powerBefore) << "Return or Space reached the power switch";
}
