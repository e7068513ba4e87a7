#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** Delays the host's buffer by a few samples, for the host's own bypass: a bypassed
    plug-in must keep the latency it reports, or a host that compensates delay shifts the
    track whenever bypass is toggled.

    It keeps the last input samples of every block (`remember`, also while the engine runs),
    so that a bypass which starts in the middle of the audio continues it without a gap. */
class BypassDelay
{
public:
    /** Room for delays of up to maximumDelay samples; allocates, and clears the history. */
    void prepare (int channels, int maximumDelay)
    {
        capacity = juce::jmax (1, maximumDelay);
        history.setSize (juce::jmax (1, channels), capacity);
        history.clear();
        saved.setSize (history.getNumChannels(), capacity);
    }

    void reset() noexcept { history.clear(); }

    /** Notes the newest input without changing it. */
    void remember (const juce::AudioBuffer<float>& buffer) noexcept
    {
        const int n = buffer.getNumSamples();
        for (int ch = 0; ch < channelsOf (buffer); ++ch)
            append (ch, buffer.getReadPointer (ch), n);
    }

    /** Replaces the buffer with its input delayed by `delay` samples (at most the prepared
        maximum), the first samples coming from the blocks before. */
    void process (juce::AudioBuffer<float>& buffer, int delay) noexcept
    {
        delay = juce::jlimit (0, capacity, delay);
        const int n = buffer.getNumSamples();

        for (int ch = 0; ch < channelsOf (buffer); ++ch)
        {
            float* x = buffer.getWritePointer (ch);
            float* older = saved.getWritePointer (ch);

            // The delay's worth of samples from before this block, then the history moves on.
            juce::FloatVectorOperations::copy (older, history.getReadPointer (ch) + capacity - delay, delay);
            append (ch, x, n);

            for (int i = n - 1; i >= delay; --i)
                x[i] = x[i - delay];

            juce::FloatVectorOperations::copy (x, older, juce::jmin (delay, n));
        }
    }

private:
    int channelsOf (const juce::AudioBuffer<float>& buffer) const noexcept
    {
        return juce::jmin (buffer.getNumChannels(), history.getNumChannels());
    }

    /** The history becomes the last `capacity` samples of itself followed by x. */
    void append (int ch, const float* x, int n) noexcept
    {
        float* h = history.getWritePointer (ch);

        if (n >= capacity)
        {
            juce::FloatVectorOperations::copy (h, x + n - capacity, capacity);
            return;
        }

        std::memmove (h, h + n, static_cast<size_t> (capacity - n) * sizeof (float));
        juce::FloatVectorOperations::copy (h + capacity - n, x, n);
    }

    juce::AudioBuffer<float> history { 1, 1 };
    juce::AudioBuffer<float> saved { 1, 1 };
    int capacity = 1;
};
