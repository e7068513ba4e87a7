#pragma once

#include <juce_core/juce_core.h>

#include <iosfwd>

/** The tarvo2-render program, callable from tests: `args` excludes the program name.
    Returns the exit code; messages go to `out` and `err`. `interactive` allows the
    progress bar (the caller knows whether stderr is a terminal). */
int runRenderCommand (const juce::StringArray& args, std::ostream& out, std::ostream& err, bool interactive);
