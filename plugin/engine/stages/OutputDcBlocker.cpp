#include "engine/stages/OutputDcBlocker.h"

#include <cmath>

void OutputDcBlocker::startAfresh (const StageSetup& setup) noexcept
{
    // The bilinear first-order high-pass (JUCE's makeFirstOrderHighPass): unity gain at the
    // Nyquist frequency, the corner prewarped.
    const double n = std::tan (3.14159265358979323846 * cornerHz / setup.hostRate);
    g = 1.0 / (1.0 + n);
    p = (1.0 - n) / (1.0 + n);
    reset();
}

void OutputDcBlocker::reset() noexcept
{
    for (int ch = 0; ch < 2; ++ch)
        lastInput[ch] = lastOutput[ch] = 0.0;
}

void OutputDcBlocker::flushTinyStates() noexcept
{
    constexpr double tiny = 1.0 / static_cast<double> (1LL << 50) / static_cast<double> (1LL << 50);
    for (auto& y : lastOutput)
        if (std::abs (y) < tiny)
            y = 0.0;
}

DcBlockerLanes OutputDcBlocker::lanes() const noexcept
{
    return { PreciseStereoLanes { g, g }, PreciseStereoLanes { p, p }, PreciseStereoLanes { lastInput[0], lastInput[1] },
             PreciseStereoLanes { lastOutput[0], lastOutput[1] } };
}

void OutputDcBlocker::keep (const DcBlockerLanes& l) noexcept
{
    for (int ch = 0; ch < 2; ++ch)
    {
        lastInput[ch] = l.input[ch];
        lastOutput[ch] = l.output[ch];
    }
}

void OutputDcBlocker::process (float* mono, int n) noexcept
{
    // y = g (x - x[-1]) + p y[-1]: the zero lies exactly at DC, and one sample waits on the
    // last for a multiply and an add only.
    double in = lastInput[0], out = lastOutput[0];
    for (int i = 0; i < n; ++i)
    {
        const auto sample = static_cast<double> (mono[i]);
        out = g * (sample - in) + p * out;
        in = sample;
        mono[i] = static_cast<float> (out);
    }
    lastInput[0] = in;
    lastOutput[0] = out;
}
