#pragma once

#include "engine/EngineSettings.h"

#include <algorithm>

/** Moves the settings that shape the sound's colour (Mud Cut, Heat with its H1H2 curve,
    Thump, Airz and Width) from where they were to where the knobs are over a short time,
    instead of at one sample: a filter redesigned at once rings with the step of its
    coefficients, and a jump of Width steps the side signal, which a user hears as a click.

    The engine processes a glide in short pieces with the settings of each piece's end: the
    filters' corners, gains and Width move in a straight line; Heat's curves are not
    interpolated (the curve jumps where Heat passes 1, and H1H2 swaps curves) but mixed, the
    new curve's output taking a growing share. With settings that do not move there is no
    glide, and nothing changes. The gains (Input, Output, Wet/Dry, Boom) ramp in the mix. */
class SettingsGlide
{
public:
    /** How long a glide takes, and how long each of its pieces is (the coefficients' steps
        are small enough to ring below -60 dBFS above 5 kHz, measured at 44.1 to 192 kHz). */
    static constexpr double glideSeconds = 0.02;
    static constexpr double pieceSeconds = 0.0001;

    void prepare (double hostRate) noexcept
    {
        glideLength = std::max (1, static_cast<int> (hostRate * glideSeconds + 0.5));
        pieceLength = std::max (1, static_cast<int> (hostRate * pieceSeconds + 0.5));
        restart();
    }

    /** The next settings are taken as they are, without a glide (a fresh start). */
    void restart() noexcept
    {
        known = false;
        elapsed = glideLength;
    }

    /** Takes the knobs' settings of a block; returns whether a glide is under way. */
    bool follow (const EngineSettings& target) noexcept
    {
        if (! known || ! sameShape (target, to))
        {
            from = known ? now : target;
            to = target;
            elapsed = known ? 0 : glideLength;
            heatFrom = known ? heatNow : target;
            known = true;
        }
        to = target; // the gains, which the mix ramps itself
        if (elapsed >= glideLength)
            now = heatNow = target;
        return gliding();
    }

    bool gliding() const noexcept { return elapsed < glideLength; }

    /** The length of the next piece, of at most `remaining` samples: a piece ends where the
        glide does. */
    int nextPiece (int remaining) const noexcept { return std::min ({ remaining, pieceLength, glideLength - elapsed }); }

    /** Moves on by a piece of n samples; returns the settings of its end. */
    const EngineSettings& advance (int n) noexcept
    {
        elapsed = std::min (glideLength, elapsed + n);
        if (elapsed >= glideLength)
        {
            now = heatNow = to;
            heatShare = 1.0f;
            return now;
        }

        const float t = static_cast<float> (elapsed) / static_cast<float> (glideLength);
        const auto along = [t] (float a, float b) noexcept { return a + (b - a) * t; };
        now = to;
        now.mudCut = along (from.mudCut, to.mudCut);
        now.thump = along (from.thump, to.thump);
        now.airz = along (from.airz, to.airz);
        now.widthPosition = along (from.widthPosition, to.widthPosition);
        heatShare = sameHeat (heatFrom, to) ? 1.0f : t;
        if (heatShare >= 1.0f)
            heatNow = to;
        else
            heatNow = mixedHeat (heatShare);
        return now;
    }

    /** Heat where a piece mixes two curves: the curve it comes from, and the new curve's
        share (1 once the new curve alone is heard). */
    const EngineSettings& heatComingFrom() const noexcept { return heatFrom; }
    float newHeatShare() const noexcept { return heatShare; }

private:
    static bool sameHeat (const EngineSettings& a, const EngineSettings& b) noexcept
    {
        return a.heat == b.heat && a.h1h2 == b.h1h2;
    }

    static bool sameShape (const EngineSettings& a, const EngineSettings& b) noexcept
    {
        return a.mudCut == b.mudCut && a.thump == b.thump && a.airz == b.airz && a.widthPosition == b.widthPosition && sameHeat (a, b);
    }

    /** What a glide interrupted halfway leaves as its starting curve: the one with the larger
        share (the next glide mixes from there). */
    EngineSettings mixedHeat (float share) const noexcept { return share < 0.5f ? heatFrom : to; }

    EngineSettings from, to, now, heatFrom, heatNow;
    float heatShare = 1.0f;
    int glideLength = 1, pieceLength = 1, elapsed = 1;
    bool known = false;
};
