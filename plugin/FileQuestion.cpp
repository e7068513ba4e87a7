#include "FileQuestion.h"

juce::File askWithNativeDialog (const FileQuestion& question)
{
   #if JUCE_MODAL_LOOPS_PERMITTED
    // Without zenity or kdialog on Linux, JUCE falls back to its own file browser
    // window, which needs a running message loop; the modal call provides one.
    juce::FileChooser chooser (question.title, question.startingPoint, question.filePattern);

    if (question.kind == FileQuestion::Kind::save)
    {
        if (chooser.browseForFileToSave (true))
            return chooser.getResult();
    }
    else if (chooser.browseForFileToOpen())
    {
        return chooser.getResult();
    }
   #else
    juce::ignoreUnused (question);
   #endif

    return {};
}

FileAsker& defaultFileAsker()
{
    static FileAsker asker { askWithNativeDialog };
    return asker;
}
