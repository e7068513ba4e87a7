#include "presets/FileQuestion.h"
#include "editor/interaction/ClipboardPaste.h"
#include "editor/interaction/KeyboardHandover.h"

#include <memory>

namespace
{
void askAboutOverwriting (const juce::File& file, FileAnswer answer)
{
    // The words of JUCE's own file dialog, which asked this before the name was completed.
    juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::WarningIcon,
                                        TRANS ("File already exists"),
                                        TRANS ("There's already a file called: FLNM").replace ("FLNM", file.getFullPathName())
                                            + "\n\n" + TRANS ("Are you sure you want to overwrite it?"),
                                        TRANS ("Overwrite"), TRANS ("Cancel"), nullptr,
                                        juce::ModalCallbackFunction::create ([file, answer] (int result) {
                                            answer (result != 0 ? file : juce::File());
                                        }));
}

/** The first text field of a file browser in or under the component. */
juce::TextEditor* nameFieldIn (juce::Component& c)
{
    if (dynamic_cast<juce::FileBrowserComponent*> (c.getParentComponent()) != nullptr)
        if (auto* field = dynamic_cast<juce::TextEditor*> (&c))
            return field;

    for (auto* child : c.getChildren())
        if (auto* field = nameFieldIn (*child))
            return field;
    return nullptr;
}

/** JUCE's own save dialog (where no zenity or kdialog runs one) opens with its file-name
    field unfocused: typing went nowhere until it was clicked. This looks for the field until
    the dialog shows (a few seconds at most, for a busy machine), makes the dialog's fields
    paste only sound text (ClipboardPaste) and hands the name field the keyboard. */
class NameFieldFocus : private juce::Timer
{
public:
    NameFieldFocus() { startTimer (20); }
    ~NameFieldFocus() override { stopTimer(); }

private:
    void timerCallback() override
    {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = desktop.getNumComponents(); --i >= 0;)
            if (auto* window = desktop.getComponent (i))
                if (auto* field = nameFieldIn (*window); field != nullptr && field->isShowing())
                {
                    stopTimer();
                    ClipboardPaste::guardAllIn (*window);
                    return handover.giveKeyboardTo (*field);
                }

        if (++tries > 250)
            stopTimer();
    }

    KeyboardHandover handover;
    int tries = 0;
};

void askWithFileChooser (const FileQuestion& question, FileAnswer answer)
{
    // On Linux JUCE runs zenity or kdialog when one is installed and otherwise falls back to
    // its own file browser window; with zenity it also moves the process's working folder
    // to the starting folder and leaves it there, which a host would not expect.
    const auto workingDirectory = juce::File::getCurrentWorkingDirectory();
    auto chooser = std::make_shared<juce::FileChooser> (question.title, question.startingPoint, question.filePattern);

    // Overwriting is asked about by the caller, once the name has its extension.
    using Browser = juce::FileBrowserComponent;
    const int flags = question.kind == FileQuestion::Kind::save ? Browser::saveMode | Browser::canSelectFiles
                                                                : Browser::openMode | Browser::canSelectFiles;

    // Lives as long as the dialog: the answer lets go of it.
    std::shared_ptr<NameFieldFocus> focus;
    if (question.kind == FileQuestion::Kind::save)
        focus = std::make_shared<NameFieldFocus>();

    chooser->launchAsync (flags, [chooser, answer, workingDirectory, focus] (const juce::FileChooser& finished) mutable {
        workingDirectory.setAsCurrentWorkingDirectory();
        focus.reset();
        const auto result = finished.getResult();

        // The chooser is still on the call stack: let it go once this message is done.
        juce::MessageManager::callAsync ([done = std::move (chooser)] {});
        answer (result);
    });
}
} // namespace

void askWithNativeDialog (const FileQuestion& question, FileAnswer answer)
{
    // With no screen to show it on, a dialog would wait forever for a click.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
    {
        answer ({});
        return;
    }

    if (question.kind == FileQuestion::Kind::overwrite)
        askAboutOverwriting (question.startingPoint, std::move (answer));
    else
        askWithFileChooser (question, std::move (answer));
}

FileAsker& defaultFileAsker()
{
    static FileAsker asker { askWithNativeDialog };
    return asker;
}
