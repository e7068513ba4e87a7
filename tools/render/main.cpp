// tarvo2-render: runs the Tarvo2 processor over an audio file (or a built-in demo).
#include "InterruptCleanup.h"
#include "RenderCommand.h"

#include <juce_events/juce_events.h>

#include <iostream>
#include <unistd.h>

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    InterruptCleanup::install();

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    return runRenderCommand (args, std::cout, std::cerr, ::isatty (STDERR_FILENO) != 0);
}
