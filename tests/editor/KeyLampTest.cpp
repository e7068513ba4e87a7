// The face's key lamp: lit while the processor publishes blocks with the side-chain key driving
// the compressors, out otherwise, and drawn only while lit.
#include "editor/controls/KeyLamp.h"

#include <gtest/gtest.h>

TEST (KeyLamp, LitWhileTheKeyDrivesAndBlocksArrive)
{
    std::atomic<bool> driving { false };
    std::atomic<unsigned> blocks { 0 };
    KeyLamp lamp (driving, blocks);
    lamp.setBounds (0, 0, 44, 14);
    double now = juce::Time::getMillisecondCounterHiRes() + 1000.0;

    const auto drawn = [&lamp] {
        juce::Image image (juce::Image::ARGB, 44, 14, true);
        juce::Graphics g (image);
        lamp.paint (g);
        for (int y = 0; y < 14; ++y)
            for (int x = 0; x < 44; ++x)
                if (image.getPixelAt (x, y).getAlpha() != 0)
                    return true;
        return false;
    };

    struct Step
    {
        bool driving;
        bool blockArrives;
        double afterMs;
        bool lit;
    };
    const Step steps[] = {
        { false, true, 10.0, false },  // playing without a key
        { true, true, 10.0, true },    // the key drives
        { true, true, 300.0, true },   // a slow host's next block
        { true, false, 500.0, false }, // the host stopped calling: out
        { true, true, 10.0, true },
        { false, true, 10.0, false }, // the key went off
    };
    for (const auto& s : steps)
    {
        driving = s.driving;
        if (s.blockArrives)
            ++blocks;
        now += s.afterMs;
        lamp.update (now);
        EXPECT_EQ (lamp.isLit(), s.lit) << "after " << s.afterMs << " ms";
        EXPECT_EQ (drawn(), s.lit);
    }
}
