#pragma once

#include <juce_core/juce_core.h>

#include <iosfwd>

/** "0:12 elapsed, 0:16 left": the time since the start and an estimate of what remains, from
    the part done so far (no estimate until a little is done). */
juce::String progressTiming (double elapsedSeconds, double fraction);

/** One line on a terminal, redrawn in place: a bar, the percentage, the time elapsed and an
    estimate of what remains. Shows nothing when not `visible` (not on a terminal, or quiet);
    erased when it goes. */
class ProgressBar
{
public:
    ProgressBar (std::ostream& stream, bool visible);
    ~ProgressBar();

    void update (double fraction);

private:
    std::ostream& stream;
    bool visible;
    double started;
    int drawnPercent = -1;
    juce::int64 drawnSecond = -1;
    size_t drawnLength = 0;
};
