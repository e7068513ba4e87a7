#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A question to the user about a file: a save or an open dialog, or whether to overwrite
    an existing file. */
struct FileQuestion
{
    enum class Kind
    {
        save,
        open,
        overwrite
    };

    Kind kind = Kind::open;
    juce::String title;
    /** Where the dialog starts; for an overwrite question, the file in question. */
    juce::File startingPoint;
    juce::String filePattern;
};

/** The user's answer: the chosen file (for an overwrite question, the file when the user
    agrees), or an empty File when the user cancels. */
using FileAnswer = std::function<void (const juce::File&)>;

/** Asks the user and hands the answer over later, on the message thread; nothing waits for
    it, so no modal loop runs inside the host.

    Preset operations reach the user only through this function, so tests can answer in
    place of a person, at once if they like. The default shows the platform's file dialog or
    an alert window, and cancels at once when there is no display to show it on. */
using FileAsker = std::function<void (const FileQuestion&, FileAnswer)>;

void askWithNativeDialog (const FileQuestion& question, FileAnswer answer);

/** The asker used by every new preset manager; tests replace it. */
FileAsker& defaultFileAsker();
