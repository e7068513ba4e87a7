// Text from the clipboard, which any program on the desktop can own, reaches the face's text
// fields only as sound UTF-8 of bounded length: read from bytes as they come, and pasted on
// screen from a hostile clipboard owner into the typed value field and the save dialog.
#include "editor/interaction/ClipboardPaste.h"
#include "editor/PluginEditor.h"
#include "presets/FileQuestion.h"
#include "support/TestEnvironment.h"

// Last: Xlib's names would clash with JUCE's declarations above.
#include "support/ClipboardOwner.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace testutil;

namespace
{
/** Whether the string's bytes are UTF-8 as written from Unicode scalar values: decoded and
    encoded again they stay the same, and none is a surrogate or beyond U+10FFFF. */
bool isSoundUtf8 (const juce::String& text)
{
    const auto chars = text.toUTF32();
    for (auto p = chars; ! p.isEmpty(); ++p)
        if ((*p >= 0xd800 && *p <= 0xdfff) || *p > 0x10ffff)
            return false;
    return std::string (text.toRawUTF8()) == std::string (juce::String (chars).toRawUTF8());
}

juce::String fromCodePoints (std::vector<juce::juce_wchar> chars)
{
    chars.push_back (0);
    return juce::String (juce::CharPointer_UTF32 (chars.data()));
}

constexpr juce::juce_wchar bad = 0xfffd;
} // namespace

TEST (ClipboardPaste, BytesBecomeSoundTextOfBoundedLength)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        juce::String expected;
    };
    const Case cases[] = {
        { "plain text", "+3.5 dB", "+3.5 dB" },
        { "characters of two, three and four bytes", "\xc3\xa9\xe2\x88\x92\xf0\x9f\x8e\x9a", fromCodePoints ({ 0xe9, 0x2212, 0x1f39a }) },
        { "an overlong form (C1 91 for Q)", "A\xc1\x91", fromCodePoints ({ 'A', bad }) },
        { "a surrogate", "\xed\xa0\x80z", fromCodePoints ({ bad, 'z' }) },
        { "beyond U+10FFFF", "\xf4\x90\x80\x80", fromCodePoints ({ bad }) },
        { "a continuation byte alone", "\x80x", fromCodePoints ({ bad, 'x' }) },
        { "a lead byte no UTF-8 has", "\xff", fromCodePoints ({ bad }) },
        { "a character cut short in the middle", "\xe2\x82x", fromCodePoints ({ bad, 'x' }) },
        { "a character cut short at the end", "x\xf0\x9f\x8e", fromCodePoints ({ 'x', bad }) },
        { "tabs, line breaks and other control characters", "a\tb\r\nc\x01\x7f", "a b  c" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Exactly as long as the bytes, with no terminating zero, so a read past them shows.
        const std::vector<char> bytes (c.bytes.begin(), c.bytes.end());
        const auto text = ClipboardPaste::fieldText (bytes.data(), bytes.size());
        EXPECT_EQ (text, c.expected);
        EXPECT_TRUE (isSoundUtf8 (text));
    }

    const std::string huge (1000000, 'x');
    EXPECT_EQ (ClipboardPaste::fieldText (huge.data(), huge.size()).length(), ClipboardPaste::maxCharacters);
    const std::string hugeBroken (1000000, '\xf0');
    EXPECT_EQ (ClipboardPaste::fieldText (hugeBroken.data(), hugeBroken.size()), juce::String::repeatedString (fromCodePoints ({ bad }), ClipboardPaste::maxCharacters));
}

namespace
{
/** Gives `field` the keyboard, pastes with Ctrl+V and waits until the field shows something
    new. The key goes in through the field's window as JUCE hands on a key from X: sent through
    the display, it may find the keyboard moved on by then (JUCE's dialog box takes it back
    when its window gets the keyboard). */
void pasteInto (HostWindow& keyboard, const ClipboardOwner& owner, juce::TextEditor& field)
{
    ASSERT_TRUE (keyboard.takeKeyboard (HostWindow::windowOf (field)));
    ASSERT_TRUE (waitFor ([&] {
        if (! field.hasKeyboardFocus (false))
            field.grabKeyboardFocus();
        return field.hasKeyboardFocus (false);
    })) << "the field did not get the keyboard";
    field.selectAll();

    const auto before = field.getText();
    const auto servedBefore = owner.timesServed();
    auto* peer = field.getPeer();
    ASSERT_NE (peer, nullptr);
    EXPECT_TRUE (peer->handleKeyPress (juce::KeyPress ('v', juce::ModifierKeys::commandModifier, 0))) << "nothing took Ctrl+V";
    EXPECT_TRUE (waitFor ([&] { return owner.timesServed() > servedBefore && field.getText() != before; }))
        << "the pasted text did not arrive; the field shows " << field.getText();
}

void expectSane (const juce::String& text, int longest, const juce::String& start)
{
    EXPECT_TRUE (isSoundUtf8 (text)) << "the field holds malformed UTF-8";
    EXPECT_LE (text.length(), longest);
    EXPECT_TRUE (text.startsWith (start)) << text;
}

/** The text field showing `text` in a file dialog on the desktop. */
juce::TextEditor* dialogFieldShowing (const juce::String& text)
{
    juce::TextEditor* found = nullptr;
    std::function<void (juce::Component&)> look = [&] (juce::Component& c) {
        if (auto* field = dynamic_cast<juce::TextEditor*> (&c); field != nullptr && field->isShowing() && field->getText() == text)
            found = field;
        for (auto* child : c.getChildren())
            look (*child);
    };
    auto& desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* dialog = dynamic_cast<juce::FileChooserDialogBox*> (desktop.getComponent (i)))
            look (*dialog);
    return found;
}
} // namespace

TEST (ClipboardPaste, OnScreenAHostileClipboardReachesEachFieldOnlyAsSoundBoundedText)
{
    REQUIRE_X_DISPLAY();
    const bool desktopDialog = juce::File ("/usr/bin/zenity").existsAsFile() || juce::File ("/usr/bin/kdialog").existsAsFile();

    struct Served
    {
        const char* what;
        std::string bytes;
        juce::String start; // what the field's text starts with afterwards
    };
    const Served clipboards[] = {
        { "malformed UTF-8, cut short at the end", "12\xc1\x91\xed\xa0\x80\x80\xf4\x90\x80\x80\xe2\x82", "12" },
        { "600 kB of text, in one piece", std::string (600000, '7'), "777" },
        { "600 kB of lead bytes with nothing after them", std::string (600000, '\xf0'), fromCodePoints ({ bad }) },
    };

    int round = 0;
    for (const auto& served : clipboards)
    {
        SCOPED_TRACE (served.what);
        ClipboardOwner owner (served.bytes);
        ASSERT_TRUE (owner.ownsClipboard());
        HostWindow keyboard;
        ASSERT_TRUE (keyboard.isOpen());
        ASSERT_TRUE (keyboard.takeKeyboard()); // the window manager is done with the window it holds

        {
            SCOPED_TRACE ("the typed value field");
            juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
            GuipluginAudioProcessor processor;
            juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
            std::unique_ptr<GuipluginAudioProcessorEditor> editor (dynamic_cast<GuipluginAudioProcessorEditor*> (processor.createEditor()));
            ASSERT_NE (editor, nullptr);
            editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
            editor->setVisible (true);
            ASSERT_TRUE (waitFor ([&] { return editor->isShowing() && HostWindow::windowOf (*editor) != 0; }));

            editor->valueEntry.openField (*editor->knobs[3]);
            auto* field = editor->valueEntry.getOpenField();
            ASSERT_NE (field, nullptr);
            EXPECT_FALSE (field->isPopupMenuEnabled()) << "JUCE's own menu, whose Paste reads the raw text, is on";
            pasteInto (keyboard, owner, *field);
            expectSane (field->getText(), 64, served.start);

            // What was pasted is then read as a value, and set or refused.
            keyboard.type (XK_Return);
            EXPECT_TRUE (waitFor ([&] { return editor->valueEntry.getOpenField() == nullptr || field->getText() == ValueEntry::notUnderstood; }));
        }

        if (! desktopDialog)
        {
            SCOPED_TRACE ("the save dialog's name field");
            const auto folder = juce::File::createTempFile ("clipboard-paste");
            ASSERT_TRUE (folder.createDirectory());
            // A name of its own, so that a dialog of the round before, still closing, is told apart.
            const auto name = "New Preset " + juce::String (++round) + ".rcp";
            bool answered = false;
            askWithNativeDialog ({ FileQuestion::Kind::save, "Save preset", folder.getChildFile (name), "*.rcp" },
                                 [&answered] (const juce::File&) { answered = true; });

            juce::TextEditor* field = nullptr;
            ASSERT_TRUE (waitFor ([&] { return (field = dialogFieldShowing (name)) != nullptr; })) << "no dialog showed";
            // The dialog's fields are guarded (JUCE's menu of the field replaced) once it shows.
            ASSERT_TRUE (waitFor ([&] { return ! field->isPopupMenuEnabled(); })) << "the name field was not guarded";
            pasteInto (keyboard, owner, *field);
            expectSane (field->getText(), ClipboardPaste::maxCharacters, served.start);

            if (auto* dialog = field->findParentComponentOfClass<juce::FileChooserDialogBox>())
                dialog->exitModalState (0);
            EXPECT_TRUE (waitFor ([&] { return answered; }));
            folder.deleteRecursively();
        }
    }
}
