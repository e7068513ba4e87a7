// The save dialog as a user meets it: its file-name field has the keyboard when it opens.
#include "presets/FileQuestion.h"
#include "support/TestEnvironment.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// A depth-first search for the first TextEditor that itself holds the keyboard focus; passing
// false excludes focus held only by a child.
juce::TextEditor* focusedField (juce::Component& c)
{
    if (auto* field = dynamic_cast<juce::TextEditor*> (&c); field != nullptr && field->hasKeyboardFocus (false))
        return field;
    for (auto* child : c.getChildren())
        if (auto* field = focusedField (*child))
            return field;
    return nullptr;
}

/** The dialogs on the desktop, newest first (one closed by a test before may still be there). */
std::vector<juce::FileChooserDialogBox*> dialogsOnDesktop()
{
    std::vector<juce::FileChooserDialogBox*> found;
    auto& desktop = juce::Desktop::getInstance();
    // Counting down from the top index gives the newest dialogs first.
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* c = dynamic_cast<juce::FileChooserDialogBox*> (desktop.getComponent (i)))
            found.push_back (c);
    return found;
}
} // namespace

TEST (SaveDialog, OnScreenTheNameFieldHasTheKeyboardWhenItOpens)
{
    REQUIRE_X_DISPLAY();
    // When either helper exists, the desktop's dialog opens in place of JUCE's window, leaving
    // nothing here to inspect.
    if (juce::File ("/usr/bin/zenity").existsAsFile() || juce::File ("/usr/bin/kdialog").existsAsFile())
        GTEST_SKIP() << "the desktop's own dialog runs instead of JUCE's";

    // A fresh temporary path, made into a folder, so the suggested name is the only preset there.
    const auto folder = juce::File::createTempFile ("save-dialog");
    ASSERT_TRUE (folder.createDirectory());
    bool answered = false;
    askWithNativeDialog ({ FileQuestion::Kind::save, "Choose output file location...", folder.getChildFile ("New Preset.rcp"), "*.rcp" },
                         [&answered] (const juce::File&) { answered = true; });

    juce::TextEditor* field = nullptr;
    juce::FileChooserDialogBox* ours = nullptr;
    // Polls until some dialog on the desktop has a focused text field and remembers that dialog.
    EXPECT_TRUE (testutil::waitFor ([&] {
        for (auto* dialog : dialogsOnDesktop())
            if ((field = focusedField (*dialog)) != nullptr)
            {
                ours = dialog;
                return true;
            }
        return false;
    }));
    if (field != nullptr)
        EXPECT_EQ (field->getText(), "New Preset.rcp");

    // Even without a focused field, the newest dialog is closed, so the reply arrives and no
    // window outlives the test.
    if (ours == nullptr && ! dialogsOnDesktop().empty())
        ours = dialogsOnDesktop().front();
    if (ours != nullptr)
        ours->exitModalState (0);
    EXPECT_TRUE (testutil::waitFor ([&] { return answered; }));
    folder.deleteRecursively();
}
