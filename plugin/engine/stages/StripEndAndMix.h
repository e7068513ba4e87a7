#pragma once

#include "engine/Biquad.h"
#include "engine/BoomLadder.h"
#include "engine/DesignKey.h"
#include "engine/EngineStage.h"
#include "engine/LevelMeters.h"
#include "engine/StateImage.h"
#include "engine/WidthLanes.h"

#include <juce_dsp/juce_dsp.h>

#include <limits>

struct EngineLoops;

/** The Airz shelf's corner (Hz) at a strip rate: 12 kHz + 10 x Airz, held below the Nyquist
    frequency of low rates. */
double airzShelfCorner (float airz, double stripRate) noexcept;

/** The strip's end, the Boom path and the mix, at the oversampled rate:
    - the strip's end on the compressed samples: Thump's peak and dip, then the Airz shelf;
    - the Boom path: the up-sampled input through a resonant low-pass ladder, times Boom;
    - the mix: ((strip + boom) * wet) * output + input * dry, with every gain ramped over
      20 ms, and the output's peak followers on the mix.
    All of it runs in the ladder's loop, so that this work overlaps the ladder's long chain of
    dependent operations. */
class StripEndAndMix
{
public:
    /** The ladder (prepared at the host rate, as it always was), the gains' ramps and the peak
        followers at the oversampled rate; the filters' states are cleared. */
    void prepare (double hostRate, float oversampledRate, int channels, int maximumBlock) noexcept;

    /** Designs Thump and Airz for the strip's rate, without allocating; settings that have
        not moved cost nothing. */
    void design (float thump, float airz, double stripRate) noexcept;

    /** The targets of the gains' ramps. */
    void setGains (float boomDb, float wetDry, float outputDb) noexcept;

    /** The peak followers from silence at the rate. */
    void restartFollowers (float oversampledRate) noexcept;

    // As a stage of the engine (engine/EngineStage.h).
    void startAfresh (const StageSetup& s) noexcept { prepare (s.hostRate, s.oversampledRate, s.channels, s.maximumBlock); }
    /** Clears the filters' and the ladder's states. */
    void reset() noexcept;
    /** Clears the filters, the ladder and the peak followers; the gains keep their ramps. */
    void recover (const StageSetup& s) noexcept
    {
        reset();
        restartFollowers (s.oversampledRate);
    }

    /** The mix, from the strip's samples and the up-sampled input in mix, into mix. Given
        width (in stereo), the width stage follows the mix in the same loop; returns whether it
        did. */
    bool process (float* const* mix, const float* const* strip, WidthLanes* width, int channels, int n, const EngineLoops& loops) noexcept;

    /** The output's peak envelope of a channel at the last sample. */
    float outputPeak (int channel) const noexcept { return followers[channel].envelope; }

    /** The strip's end filters of each channel, for tests to look at. */
    const PreciseBiquad (&thumpPeakFilters() const noexcept)[2] { return thumpPeak; }
    const PreciseBiquad (&thumpDipFilters() const noexcept)[2] { return thumpDip; }
    const PreciseBiquad (&airzFilters() const noexcept)[2] { return airzShelf; }

    void addStateTo (StateImage& image) const noexcept
    {
        image.add (thumpPeak);
        image.add (thumpDip);
        image.add (airzShelf);
        image.add (boomLadder);
        for (const auto* gain : { &boomGain, &wetGain, &dryGain, &outputGain })
            image.add (*gain);
        image.add (followers);
    }

    /** See BiquadSection::flushTinyStates. */
    void flushTinyStates() noexcept
    {
        for (auto* pair : { &thumpPeak, &thumpDip, &airzShelf })
            for (auto& f : *pair)
                f.flushTinyStates();
    }

private:
    template <size_t Channels>
    bool run (float* const* mix, const float* const* strip, WidthLanes* width, int n, const EngineLoops& loops) noexcept;

    /** The loop over length samples from start in its plain form, one channel after the other
        (for mono, and for a ladder prepared for one channel). */
    template <size_t Channels, typename Gains>
    void runPlain (float* const* mix, const float* const* strip, int start, int length, const Gains& gains) noexcept;

    PreciseBiquad thumpPeak[2], thumpDip[2], airzShelf[2];
    DesignKey thumpDesign, airzDesign;

    BoomLadder boomLadder;
    juce::dsp::Gain<float> boomGain, wetGain, dryGain, outputGain;
    float boomDbSet = std::numeric_limits<float>::quiet_NaN(), outputDbSet = boomDbSet; // NaN: not set yet

    PeakLevelFollower followers[2];
};
