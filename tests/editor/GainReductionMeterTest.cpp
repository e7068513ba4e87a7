// The face's gain-reduction bars: which segments a reduction lights, the peak hold, and the
// fall back to 0 when the engine stops publishing.
#include "editor/controls/GainReductionMeter.h"
#include "support/TestEnvironment.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
struct Published
{
    PublishedReduction reduction;
    std::atomic<unsigned> blocks { 0 };

    /** One more block published with these values. */
    void block (float current, float deepest)
    {
        reduction.publish (current, deepest);
        ++blocks;
    }
};

/** A time after anything the meter saw while being built. */
double later() { return juce::Time::getMillisecondCounterHiRes() + 1000.0; }
} // namespace

TEST (GainReductionMeter, LightsTheSegmentsOfItsScale)
{
    struct Case
    {
        float reductionDb;
        int lit;
    };
    constexpr float infinity = std::numeric_limits<float>::infinity();
    // clang-format off
    const Case cases[] = {
        { 0.0f, 0 }, { -0.49f, 0 }, { -0.5f, 1 }, { -2.9f, 3 }, { -3.0f, 4 }, { -7.0f, 7 }, { -12.0f, 10 },
        { -19.9f, 11 }, { -20.0f, 12 },                     // the deepest step the art shows
        { -60.0f, 12 }, { -infinity, 12 },                  // beyond it: the full bar
        { 3.0f, 0 }, { std::nanf (""), 0 },                 // a gain, or no number: nothing lit
    };
    // clang-format on

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.reductionDb);
        EXPECT_EQ (GainReductionMeter::segmentsFor (c.reductionDb), c.lit);

        // what a meter opened on that value shows, bar and hold mark alike
        Published p;
        p.block (c.reductionDb, c.reductionDb);
        GainReductionMeter meter (p.reduction, p.blocks);
        EXPECT_EQ (meter.litSegments(), c.lit);
        EXPECT_EQ (meter.heldSegment(), c.lit);
    }
}

TEST (GainReductionMeter, HoldsTheDeepestBrieflyAndFallsToZeroWhenBlocksStop)
{
    Published p;
    GainReductionMeter meter (p.reduction, p.blocks);
    const double t0 = later();

    p.block (-7.0f, -12.0f);
    EXPECT_TRUE (meter.update (t0));
    EXPECT_EQ (meter.litSegments(), 7);
    EXPECT_EQ (meter.heldSegment(), 10);

    // a steady picture asks for no repaint
    p.block (-7.0f, -7.0f);
    EXPECT_FALSE (meter.update (t0 + 100.0));

    // the reduction eases off; the mark stays for the hold time, then follows
    struct Step
    {
        double atMs;
        int lit, held;
    };
    const Step steps[] = {
        { 300.0, 2, 10 },
        { GainReductionMeter::holdMs - 100.0, 2, 10 },
        { GainReductionMeter::holdMs + 100.0, 2, 2 },
    };
    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.atMs);
        p.block (-1.0f, -1.0f);
        meter.update (t0 + s.atMs);
        EXPECT_EQ (meter.litSegments(), s.lit);
        EXPECT_EQ (meter.heldSegment(), s.held);
    }

    // the host stops calling the engine: the last values go, bar and mark
    const double lastBlock = t0 + GainReductionMeter::holdMs + 100.0;
    meter.update (lastBlock + GainReductionMeter::silentAfterMs - 50.0);
    EXPECT_EQ (meter.litSegments(), 2);
    EXPECT_TRUE (meter.update (lastBlock + GainReductionMeter::silentAfterMs + 50.0));
    EXPECT_EQ (meter.litSegments(), 0);
    EXPECT_EQ (meter.heldSegment(), 0);
}

// On screen nothing calls update() but the window's frame callback: a reduction that moves must
// reach the screen by itself, and one that stays put costs no pictures. Needs an X display
// (CTest runs it on a virtual one).
TEST (GainReductionMeter, OnScreenFollowsTheReductionByItself)
{
    REQUIRE_X_DISPLAY();

    struct Counted : GainReductionMeter
    {
        using GainReductionMeter::GainReductionMeter;
        void paint (juce::Graphics& g) override
        {
            GainReductionMeter::paint (g);
            ++paints;
        }
        int paints = 0;
    };

    Published p;
    Counted meter (p.reduction, p.blocks);
    meter.setSize (106, 12);
    meter.addToDesktop (0);
    meter.setVisible (true);
    ASSERT_TRUE (testutil::waitFor ([&meter] { return meter.paints > 0; }));
    EXPECT_EQ (meter.litSegments(), 0);

    p.block (-7.0f, -7.0f);
    EXPECT_TRUE (testutil::waitFor ([&meter] { return meter.litSegments() == 7 && meter.paints > 1; }));

    // keep the engine "playing" at the same reduction: no more pictures of its own
    const int paintsAtRest = meter.paints;
    for (int i = 0; i < 6; ++i)
    {
        p.block (-7.0f, -7.0f);
        testutil::runMessageLoop (50);
    }
    EXPECT_LE (meter.paints, paintsAtRest + 1);

    meter.removeFromDesktop();
}
