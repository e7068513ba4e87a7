/*
 * Records the files a render reads and refuses an output that resolves to any of them, checking
 * paths first and then file identity. Each file read must be registered with read before check is
 * called.
 */
#include "OutputGuard.h"

#include <filesystem>

namespace
{
bool sameFile (const juce::File& a, const juce::File& b)
{
    // Equal paths match even when the output does not exist yet, which the file system test would
    // miss.
    if (a == b)
        return true;

    // Follows symbolic links and compares device and inode; false when either is missing.
    std::error_code ignored;
    return std::filesystem::equivalent (a.getFullPathName().toStdString(), b.getFullPathName().toStdString(), ignored);
}
} // namespace

void OutputGuard::read (const juce::File& file, const juce::String& role)
{
    // A default File means that role has no file, so nothing is recorded.
    if (file != juce::File())
        files.emplace_back (file, role);
}

bool OutputGuard::check (const juce::File& output, juce::String& error) const
{
    for (const auto& [file, role] : files)
        if (sameFile (output, file))
        {
            error = "the output " + output.getFullPathName() + " would replace the " + role + " " + file.getFullPathName()
                    + " (refused, with or without --force)";
            return false;
        }
    return true;
}
