#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** The files a render reads (input, key, automation files, preset), so that no file it writes
    is one of them: not by the same path, nor through a symbolic link, nor as a hard link (the
    same device and inode). Such an output is refused whatever --force says. */
class OutputGuard
{
public:
    /** `role` names the file in messages: "input", "key", "automation file", "preset". */
    void read (const juce::File& file, const juce::String& role);

    /** False, with one line naming both files, when writing `output` would replace a file read. */
    bool check (const juce::File& output, juce::String& error) const;

private:
    std::vector<std::pair<juce::File, juce::String>> files;
};
