/*
 * Shows one compressor's published gain reduction as a segment bar plus a peak-hold mark, each
 * drawn as a frame of a film strip. Each display frame, update() reads the atomics, turns decibels
 * into segment counts, moves the hold, and repaints only when the result changed and the throttle
 * allows. paint() draws whatever the last accepted update left in shown.
 */
#include "editor/controls/GainReductionMeter.h"

#include <BinaryData.h>

GainReductionMeter::GainReductionMeter (const PublishedReduction& r, const std::atomic<unsigned>& publishedBlocks)
    : reduction (r), playback (publishedBlocks, juce::Time::getMillisecondCounterHiRes())
{
    bar = FilmStrip::fromStoredFrames (BinaryData::gr_meter_strip_frames, BinaryData::gr_meter_strip_framesSize);
    holdMark = FilmStrip::fromStoredFrames (BinaryData::gr_hold_strip_frames, BinaryData::gr_hold_strip_framesSize);
    setInterceptsMouseClicks (false, false);

    // What the engine last published counts as fresh when the meter opens.
    update (juce::Time::getMillisecondCounterHiRes());
    // Assigned after the first update, so later checks run once per display refresh.
    frameCallback = juce::VBlankAttachment (this, [this] { update (juce::Time::getMillisecondCounterHiRes()); });
}

int GainReductionMeter::segmentsFor (float reductionDb) noexcept
{
    // -4.5 dB gives a depth of 4.5, which passes the 0.5, 1, 2, 3 and 4 steps: 5 segments.
    // Anything at or beyond -20 dB lights all 12.
    const float depth = -reductionDb; // NaN lights nothing: every comparison below fails
    int lit = 0;
    for (const float step : stepsDb)
        lit += depth >= step ? 1 : 0;
    return lit;
}

bool GainReductionMeter::update (double nowMs)
{
    const bool playing = playback.isPlaying (nowMs, silentAfterMs);
    const int lit = playing ? segmentsFor (reduction.current.load (std::memory_order_relaxed)) : 0;
    // The mark is never below the lit bar, even if deepest lags current.
    const int peak = playing ? juce::jmax (lit, segmentsFor (reduction.deepest.load (std::memory_order_relaxed))) : 0;

    // The mark stays on the deepest segment for holdMs, then follows the block peaks again.
    if (! playing || peak >= wanted.held || nowMs - heldSinceMs > holdMs)
    {
        // The hold restarts when playback stops (dropping it to 0), when a peak reaches or passes
        // it, or once it is older than holdMs.
        wanted.held = peak;
        heldSinceMs = nowMs;
    }
    wanted.lit = lit;

    // A throttled change stays in wanted and is tried again next frame. Because lastRepaintMs
    // starts at minus infinity, the first change always paints.
    if (wanted == shown || nowMs - lastRepaintMs < repaintIntervalMs)
        return false;

    shown = wanted;
    lastRepaintMs = nowMs;
    repaint();
    return true;
}

void GainReductionMeter::paint (juce::Graphics& g)
{
    bar.drawFrame (g, shown.lit, getLocalBounds());
    // The hold strip's frame index is the segment count, so 0 means no mark.
    if (shown.held > 0)
        holdMark.drawFrame (g, shown.held, getLocalBounds());
}
