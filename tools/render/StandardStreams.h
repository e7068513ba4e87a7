#pragma once

#include <juce_core/juce_core.h>

#include <iosfwd>

/** "-" for the input or the output: the renderer in a pipe, between sox and ffmpeg. The audio
    passes through a hidden temporary file, removed afterwards: a render needs the input's
    length before it starts, and a WAV's header holds the length written. */
namespace StandardStreams
{
inline bool isStream (const juce::String& argument) { return argument == "-"; }

/** Copies all of `in` into `file`; false with a one-line reason. */
bool copyIn (std::istream& in, const juce::File& file, juce::String& error);

/** Copies `file` to `out`; false with a one-line reason. */
bool copyOut (const juce::File& file, std::ostream& out, juce::String& error);

/** A hidden file in the system's temporary folder for the audio on its way, removed when it
    goes and when the program is interrupted. */
class Spool
{
public:
    explicit Spool (const juce::String& extension);
    ~Spool();
    const juce::File file;

private:
    int slot;
};
} // namespace StandardStreams
