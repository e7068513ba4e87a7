#pragma once

#include "editor/pictures/FilmStrip.h"
#include "editor/controls/PlaybackWatch.h"
#include "processor/PublishedReduction.h"

#include <array>
#include <atomic>
#include <limits>

/** One compressor's gain reduction on the face: a bar of segments lit from its left end (0 dB)
    as deep as the reduction goes, with a mark on the deepest segment of the last moments (the
    peak hold).

    It follows the values the engine publishes with every block, on the display's frame
    callback as the output meter does, and repaints only when the bar or the mark changes, at
    most every repaintIntervalMs: a steady reduction, silence or a stopped transport cost no
    drawing. When no block has been published for silentAfterMs (the host stopped calling the
    engine), it reads 0. */
class GainReductionMeter : public juce::Component
{
public:
    /** The reduction (dB) at which each segment lights, from the bar's left end; the art
        (resources/art/layout.py, GR_STEPS_DB) draws the same steps. */
    static constexpr std::array<float, 12> stepsDb { 0.5f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 8.0f, 10.0f, 12.0f, 15.0f, 20.0f };

    static constexpr double holdMs = 1500.0;
    static constexpr double silentAfterMs = 400.0;
    static constexpr double repaintIntervalMs = 33.0;

    /** Both must outlive the meter; they may be written from any thread. */
    GainReductionMeter (const PublishedReduction& reduction, const std::atomic<unsigned>& publishedBlocks);

    void paint (juce::Graphics&) override;

    /** One frame's check at time nowMs (milliseconds, any steadily rising clock): reads the
        published values, moves the hold, and asks for a repaint, returning true, when what it
        shows has changed and the last repaint asked for is at least the interval old. */
    bool update (double nowMs);

    /** Segments lit for a reduction in dB (0 or below): 0 to stepsDb.size(). */
    static int segmentsFor (float reductionDb) noexcept;

    /** What is on screen (or about to be): the segments lit, and the held segment counted
        from 1 (0: no mark). */
    int litSegments() const noexcept { return shown.lit; }
    int heldSegment() const noexcept { return shown.held; }

private:
    struct Shown
    {
        int lit = 0, held = 0;
        bool operator== (const Shown& o) const noexcept { return lit == o.lit && held == o.held; }
    };

    const PublishedReduction& reduction;
    PlaybackWatch playback;
    FilmStrip bar, holdMark;

    Shown shown, wanted;
    double heldSinceMs = 0.0;
    double lastRepaintMs = -std::numeric_limits<double>::infinity();
    juce::VBlankAttachment frameCallback;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GainReductionMeter)
};
