#pragma once

#include "engine/DcBlockerLanes.h"
#include "engine/EngineStage.h"
#include "engine/StateImage.h"

/** The last stage, at the host rate: takes the DC out of the output. Heat's curves and the
    compressors bend a wave whose two sides differ unevenly and so make DC, after Mud Cut; the
    Boom path is a low-pass beside the strip, so the input's own DC comes through it with
    Boom's gain. One first-order high-pass on the whole output catches all of it, once per
    host sample rather than per oversampled one.

    Its corner, 1.6 Hz, leaves the audible band as it was (0.028 dB down at 20 Hz, 0.0011 dB
    at 100 Hz, at every rate) and a step of DC falls by 90 dB in about a second. Coefficients
    and states are double: the pole lies within 2.3e-4 of z = 1 at 44.1 kHz, where float
    rounding in the state would itself come out as DC. */
class OutputDcBlocker
{
public:
    static constexpr double cornerHz = 1.6;

    /** Designed for the host rate, from silence. */
    void startAfresh (const StageSetup& setup) noexcept;
    void reset() noexcept;
    void recover (const StageSetup&) noexcept { reset(); }

    void addStateTo (StateImage& image) const noexcept
    {
        image.add (lastInput);
        image.add (lastOutput);
    }

    /** The outputs' states below 2^-100 set to 0, as the strip's filters do
        (BiquadSection::flushTinyStates), so that the stage comes to rest on silence. */
    void flushTinyStates() noexcept;

    /** One channel in place, with the arithmetic of DcBlockerLanes' left lane. */
    void process (float* mono, int n) noexcept;

    /** Both channels' design and states in lanes, for a stereo loop to run the blocker in
        (the width stage's runs it after its own step), and the states that loop left. */
    DcBlockerLanes lanes() const noexcept;
    void keep (const DcBlockerLanes& lanes) noexcept;

private:
    double g = 1.0, p = 0.0;
    double lastInput[2] {}, lastOutput[2] {};
};
