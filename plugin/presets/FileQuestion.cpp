#include "presets/FileQuestion.h"

juce::File askWithNativeDialog (const FileQuestion& question)
{
   #if JUCE_MODAL_LOOPS_PERMITTED
    // With no screen to show it on, JUCE's own dialog would still run its modal loop and
    // wait forever for a click; treat the question as cancelled instead.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        return {};

    // On Linux JUCE runs zenity or kdialog when one is installed and otherwise falls back to
    // its own file browser window; with zenity it also moves the process's working folder
    // to the starting folder and leaves it there, which a host would not expect.
    const auto workingDirectory = juce::File::getCurrentWorkingDirectory();
    juce::File answer;

    {
        juce::FileChooser chooser (question.title, question.startingPoint, question.filePattern);

        const auto confirmed = question.kind == FileQuestion::Kind::save
                                   ? chooser.browseForFileToSave (true)
                                   : chooser.browseForFileToOpen();

        if (confirmed)
            answer = chooser.getResult();
    }

    workingDirectory.setAsCurrentWorkingDirectory();
    return answer;
   #else
    juce::ignoreUnused (question);
    return {};
   #endif
}

FileAsker& defaultFileAsker()
{
    static FileAsker asker { askWithNativeDialog };
    return asker;
}
