#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstddef>

/** The editor's zoom as this user last chose it, kept in a small text file of its own beside
    the preset folder, so every instance opened later, in any project, opens at that zoom. The
    host's saved state and the preset files know nothing of it.

    The file holds lines of `key=value`; blank lines and lines starting with '#' are skipped:

        # Tarvo2 editor settings
        zoom=150

    Reading trusts nothing in the file: one that is missing, not a regular file, unreadable,
    larger than maxFileBytes, not plain ASCII text, or whose last `zoom` line is not exactly one
    of the steps gives defaultZoom. Writing replaces the file in one step (a temporary file
    renamed over it), so another instance never reads half a file. Both do file I/O: call them
    on the message thread, never on the audio thread. */
class ZoomSettings
{
public:
    static constexpr std::array<int, 5> steps { 100, 125, 150, 175, 200 }; // percent
    static constexpr int defaultZoom = 100;
    static constexpr std::size_t maxFileBytes = 4096;

    explicit ZoomSettings (juce::File settingsFile);

    /** "Norvale/Tarvo2.settings" in this user's application-data folder (~/.config on Linux). */
    static ZoomSettings forThisUser();

    /** The zoom the file holds, or defaultZoom. */
    int load() const;

    /** Writes `percent` (a step) for the editors opened from now on; false if it cannot. */
    bool save (int percent) const;

    /** The zoom that `size` bytes of file content hold, or defaultZoom. */
    static int parse (const void* data, std::size_t size);

    /** The file content that holds `percent`. */
    static juce::String format (int percent);

    static bool isStep (int percent) noexcept;

    const juce::File& getFile() const noexcept { return file; }

private:
    juce::File file;
};
