#pragma once

#include <juce_core/juce_core.h>

/** Removes the temporary files of unfinished renders when the program is interrupted
    (Ctrl-C, SIGTERM, SIGHUP), so not even a hidden partial file stays behind. */
namespace InterruptCleanup
{
/** Installs the signal handlers; the first call does it, later calls do nothing. */
void install();

/** While registered, `file` is removed if the program is interrupted. Returns a slot for
    `release`, or -1 if every slot is taken (then the file is simply not watched). */
int watch (const juce::File& file);
void release (int slot);
} // namespace InterruptCleanup
