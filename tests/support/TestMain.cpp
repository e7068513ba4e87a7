// Runs the tests with JUCE's message manager available and HOME pointing at a fresh
// temporary folder, so no test ever touches a real user's presets.
#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include "support/TestEnvironment.h"

#include <cstdlib>
#include <unistd.h>

namespace
{
bool startedWithDisplay = false;
}

bool hasRealDisplay() { return startedWithDisplay; }

int main (int argc, char** argv)
{
    // Named by the process ID: ctest starts test processes side by side, and two of them
    // picking the same "nonexistent" name at once would share (and delete) one home.
    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("tarvo2-test-home-" + juce::String (static_cast<int> (::getpid())));
    home.deleteRecursively(); // a leftover of a crashed run with the same ID
    home.createDirectory();
    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    // Without DISPLAY, JUCE would try ":0", which may be another test's virtual display that
    // vanishes mid-run. Point it at a display that never exists instead.
    startedWithDisplay = ::getenv ("DISPLAY") != nullptr;
    if (! startedWithDisplay)
        ::setenv ("DISPLAY", ":4242", 1);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        ::testing::InitGoogleTest (&argc, argv);
        result = RUN_ALL_TESTS();
    }

    home.deleteRecursively();
    return result;
}
