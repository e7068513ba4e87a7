#pragma once

#include <vector>

/** Finds the peaks of the band-limited signal that a stream of samples stands for, between the
    samples as well as on them, for the true-peak meter and the true-peak limiter.

    A Kaiser-windowed sinc (beta 6, 64 taps a step, cut off at the input's Nyquist frequency,
    flat within 0.1 dB to 95 % of it: music and crushed drums hold much of their crests' height
    up there) is evaluated at four points a sample step; where one
    of those points comes near the level that matters, the peak is refined: a parabola through
    it and its neighbours places the crest, and the sinc is evaluated there on a grid of 64
    points a step. Four points a step alone can miss a crest by up to 0.7 dB near Nyquist; the
    refined value is within 0.01 dB of the signal's crest.

    Stretches that cannot reach the level that matters are passed over: an interpolated point
    is at most the sample before it plus `differenceGain` times the largest difference of two
    neighbouring samples under the taps (each phase sums to exactly one), a bound that stays
    close on music and noise, whose energy sits low. */
class TruePeakInterpolator
{
public:
    static constexpr int taps = 64;      // input samples under one interpolated point
    static constexpr int steps = 4;      // points evaluated a sample step
    static constexpr int fine = 64;      // points a step where a peak is refined
    static constexpr int chunk = 16;     // positions looked at, or passed over, at a time
    static constexpr int history = taps; // samples kept from one block to the next
    /** Peaks lag the samples by this much: the `reach` samples after each take part in it. */
    static constexpr int reach = taps / 2;

    /** The coefficients, made once: the meter's, cut off at Nyquist. */
    static const TruePeakInterpolator& get();

    /** One channel's samples as the interpolator reads them: the last `history` samples, the
        block, and zeros to whole chunks and beyond the taps; with the largest magnitude and
        the largest step between neighbours of each chunk of them. */
    class Window
    {
    public:
        Window() : kept ((size_t) history, 0.0f) {}
        /** Lays out history and block, and keeps the block's end as the next history. */
        void fill (const float* block, int n);
        /** Lays out the history and `n` zeros, as if the stream ended there, without
            changing the history: the stream's last peaks need the samples after them. */
        void tail (int n);

        std::vector<float> samples, magnitude, step;

    private:
        std::vector<float> kept;
        void layOut (const float* block, int n);
    };

    /** Scans the `n` positions of a filled window: position i stands for the sample `reach`
        before the block's i-th and the stretch up to the next sample. Returns the largest
        magnitude found above `floor` (else `floor`). With `rising` the floor rises to each peak
        found (a meter's running peak); with `peaks` each position's peak is stored there, or 0
        where it cannot exceed `floor`. */
    float scan (const Window& window, int n, float floor, bool rising, float* peaks) const;

    /** The bound's factor on the largest step between neighbouring samples. */
    float differenceGain() const { return slope; }

    /** The interpolated value `sub` / fine of a step after the sample of `position`
        (position -1 is the window's first stretch). */
    float valueAt (const float* samples, int position, int sub) const;

    /** Three phases' rows (a quarter, half and three quarters of a step), for the vector loop. */
    const float* phaseRows() const { return phases.data(); }

private:
    explicit TruePeakInterpolator (double cutoff);

    std::vector<float> table;  // `fine` rows of `taps`: row s interpolates s / fine of a step past the sample
    std::vector<float> phases; // rows fine/4, fine/2, 3 fine/4
    float slope = 0.0f;
};
