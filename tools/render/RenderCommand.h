#pragma once

#include <juce_core/juce_core.h>

#include <iosfwd>

/** The tarvo2-render program, callable from tests: `args` excludes the program name.
    Returns the exit code; messages go to `out` and `err`. `interactive` allows the
    progress bar (the caller knows whether stderr is a terminal). An input of "-" is read from
    `in` (the standard input when null); an output of "-" is written to `out`, and the summary
    then goes to `err`. */
int runRenderCommand (const juce::StringArray& args, std::ostream& out, std::ostream& err, bool interactive, std::istream* in = nullptr);
