// The save dialog as a user meets it: its file-name field has the keyboard when it opens.
#include "presets/FileQuestion.h"
#include "support/TestEnvironment.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

namespace
{
juce::TextEditor* focusedField (juce::Component& c)
{
    if (auto* field = dynamic_cast<juce::TextEditor*> (&c); field != nullptr && field->hasKeyboardFocus (false))
        return field;
    for (auto* child : c.getChildren())
        if (auto* field = focusedField (*child))
            return field;
    return nullptr;
}

template <typename Type>
Type* onDesktop()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = dynamic_cast<Type*> (desktop.getComponent (i)))
            return c;
    return nullptr;
}
} // namespace

TEST (SaveDialog, OnScreenTheNameFieldHasTheKeyboardWhenItOpens)
{
    REQUIRE_X_DISPLAY();
    if (juce::File ("/usr/bin/zenity").existsAsFile() || juce::File ("/usr/bin/kdialog").existsAsFile())
        GTEST_SKIP() << "the desktop's own dialog runs instead of JUCE's";

    const auto folder = juce::File::createTempFile ("save-dialog");
    ASSERT_TRUE (folder.createDirectory());
    bool answered = false;
    askWithNativeDialog ({ FileQuestion::Kind::save, "Choose output file location...", folder.getChildFile ("New Preset.rcp"), "*.rcp" },
                         [&answered] (const juce::File&) { answered = true; });

    juce::TextEditor* field = nullptr;
    EXPECT_TRUE (testutil::waitFor ([&] {
        auto* dialog = onDesktop<juce::FileChooserDialogBox>();
        field = dialog != nullptr ? focusedField (*dialog) : nullptr;
        return field != nullptr;
    }));
    if (field != nullptr)
        EXPECT_EQ (field->getText(), "New Preset.rcp");

    if (auto* dialog = onDesktop<juce::FileChooserDialogBox>())
        dialog->exitModalState (0);
    EXPECT_TRUE (testutil::waitFor ([&] { return answered; }));
    folder.deleteRecursively();
}
