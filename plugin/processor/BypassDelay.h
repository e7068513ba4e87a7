#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <vector>

/** The input as it is passed on while the engine is not heard: delayed by the reported latency
    for the host's bypass (a bypassed plug-in must keep the latency it reports, or a host that
    compensates delay shifts the track whenever bypass is toggled), undelayed for the power
    switch.

    It keeps the last input samples of every block (`remember`, also while the engine runs),
    so that a bypass which starts in the middle of the audio continues it without a gap.

    A change of delay glides (`aim`): the delay slides along a raised cosine over the fade's
    time, read between samples by a cubic, so the passed sound never jumps (a click) and is
    never summed with a copy of itself a few samples away (a comb). Held at a whole number of
    samples it is an exact copy. */
class BypassDelay
{
public:
    /** Room for delays of up to maximumDelay samples in blocks of up to maximumBlock (longer
        ones go in pieces), gliding over glideSamples; allocates, and clears the history. */
    void prepare (int channels, int maximumDelay, int maximumBlock, int glideSamples)
    {
        capacity = juce::jmax (1, maximumDelay) + interpolationReach;
        blockRoom = juce::jmax (1, maximumBlock);
        line.setSize (juce::jmax (1, channels), capacity + blockRoom);
        line.clear();
        glideLength = juce::jmax (1, glideSamples);
        delays.assign (static_cast<size_t> (blockRoom), 0.0f);
        settle (0);
    }

    void reset() noexcept { line.clear(); }

    /** Jumps to a delay at once, where nobody hears the change. */
    void settle (int delay) noexcept
    {
        from = to = static_cast<float> (clampDelay (delay));
        position = glideLength;
    }

    /** Glides to the delay from wherever it is now (also from within a glide). */
    void aim (int delay) noexcept
    {
        const float target = static_cast<float> (clampDelay (delay));
        if (target == to)
            return;
        from = current();
        to = target;
        position = 0;
    }

    /** Whether it holds still at this delay. */
    bool isSettledAt (int delay) const noexcept { return ! isGliding() && to == static_cast<float> (clampDelay (delay)); }
    bool isGliding() const noexcept { return position < glideLength; }
    int samplesToGo() const noexcept { return glideLength - position; }

    /** Notes the newest input without changing it. */
    void remember (const juce::AudioBuffer<float>& buffer) noexcept
    {
        forEachPiece (buffer, [this] (int ch, int, int n, bool) { shift (ch, n); });
    }

    /** Replaces the buffer with its input delayed, the first samples coming from the blocks
        before; the delay moves on if it glides. */
    void process (juce::AudioBuffer<float>& buffer) noexcept
    {
        forEachPiece (buffer, [this, &buffer] (int ch, int start, int n, bool gliding) {
            float* x = buffer.getWritePointer (ch) + start;
            const float* newest = line.getReadPointer (ch) + capacity; // the piece, as it came in
            if (gliding)
                for (int i = 0; i < n; ++i)
                    x[i] = readBetween (newest + i, delays[static_cast<size_t> (i)]);
            else
                juce::FloatVectorOperations::copy (x, newest - static_cast<int> (to), n);
            shift (ch, n);
        });
    }

private:
    /** The samples a cubic may reach behind the longest delay. */
    static constexpr int interpolationReach = 3;

    int clampDelay (int delay) const noexcept { return juce::jlimit (0, capacity - interpolationReach, delay); }

    float current() const noexcept
    {
        const double s = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * position / glideLength);
        return static_cast<float> (from + (to - from) * s);
    }

    /** The sample `delay` samples before `at`, by the Lagrange cubic through four neighbours,
        none of them later than `at` (the future is not there yet). */
    static float readBetween (const float* at, float delay) noexcept
    {
        const int whole = static_cast<int> (delay);
        const int base = juce::jmax (0, whole - 1);        // the newest of the four, in samples back
        const float t = delay - static_cast<float> (base); // 0..3 past it
        const float* p = at - base;
        const float y0 = p[0], y1 = p[-1], y2 = p[-2], y3 = p[-3];
        const float a = t - 1.0f, b = t - 2.0f, c = t - 3.0f;
        return -y0 * a * b * c / 6.0f + y1 * t * b * c / 2.0f - y2 * t * a * c / 2.0f + y3 * t * a * b / 6.0f;
    }

    /** Calls piece (channel, start, n, gliding) for every channel of each stretch of at
        most the prepared block, with the stretch appended to that channel's line; the delays
        of a glide are worked out once per stretch, for every channel. */
    template <typename Piece>
    void forEachPiece (const juce::AudioBuffer<float>& buffer, Piece&& piece) noexcept
    {
        const int channels = juce::jmin (buffer.getNumChannels(), line.getNumChannels());
        for (int start = 0; start < buffer.getNumSamples(); start += blockRoom)
        {
            const int n = juce::jmin (blockRoom, buffer.getNumSamples() - start);
            const bool gliding = isGliding();
            if (gliding)
                for (int i = 0; i < n; ++i)
                {
                    if (position < glideLength)
                        ++position;
                    delays[static_cast<size_t> (i)] = current();
                }
            for (int ch = 0; ch < channels; ++ch)
            {
                juce::FloatVectorOperations::copy (line.getWritePointer (ch) + capacity, buffer.getReadPointer (ch) + start, n);
                piece (ch, start, n, gliding);
            }
        }
    }

    /** The line's history becomes the last `capacity` samples of itself and the n appended. */
    void shift (int ch, int n) noexcept
    {
        float* l = line.getWritePointer (ch);
        std::memmove (l, l + n, static_cast<size_t> (capacity) * sizeof (float));
    }

    juce::AudioBuffer<float> line { 1, 1 }; // history, then room for a piece
    std::vector<float> delays;
    int capacity = 1 + interpolationReach, blockRoom = 1;
    float from = 0.0f, to = 0.0f;
    int position = 1, glideLength = 1;
};
