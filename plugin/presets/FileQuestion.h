#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A question to the user for a file: a save or an open dialog. */
struct FileQuestion
{
    enum class Kind { save, open };

    Kind kind = Kind::open;
    juce::String title;
    juce::File startingPoint;
    juce::String filePattern;
};

/** Asks the user for a file and returns it, or an empty File when the user cancels.

    Preset operations reach the user only through this function, so tests can answer
    in place of a person. The default shows the platform's modal file dialog, and cancels
    at once when there is no display to show it on. */
using FileAsker = std::function<juce::File (const FileQuestion&)>;

juce::File askWithNativeDialog (const FileQuestion& question);

/** The asker used by every new preset manager; tests replace it. */
FileAsker& defaultFileAsker();
