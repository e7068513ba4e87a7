#pragma once

#include <juce_events/juce_events.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

/** JUCE's message machinery and a throw-away HOME, so no fuzz run touches real presets. */
inline void initialiseFuzzEnvironment()
{
    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getNonexistentChildFile ("tarvo2-fuzz-home", "");
    home.createDirectory();
    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    // Never shut down: libFuzzer ends the process with exit(), and tearing JUCE down from an
    // exit handler while the fuzzed objects still live would crash in the harness itself.
    static auto* keptAlive = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (keptAlive);
}

// libFuzzer's entry points, defined by each fuzz target.
extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);
