// The output carries no DC, wherever it would come from: the saturation and compressors bending
// a wave whose two sides differ, and the Boom path's low-pass passing the input's own DC. And
// the blocker that removes it leaves the audible band as it was.
#include "engine/EngineFixture.h"
#include "state/ParameterIds.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace
{
struct DcCase
{
    const char* name;
    std::function<void (ProcessorUnderTest&)> apply;
    bool sawtooth; // a 100 Hz sawtooth at -6 dBFS (without DC); otherwise a constant 0.1
};

void everyKnobAtItsEnd (ProcessorUnderTest& p)
{
    for (const auto* id : Params::knobs)
        p.set (id, knobRange (id).end);
    p.set (Params::h1h2, 1.0f);
}

const DcCase dcCases[] = {
    { "sawtooth, Heat 2, H1H2 on, Input Gain +12",
      [] (ProcessorUnderTest& p) {
          p.set (Params::heat, 2.0f);
          p.set (Params::h1h2, 1.0f);
          p.set (Params::inputGain, 12.0f);
      },
      true },
    { "sawtooth, every knob at its end", everyKnobAtItsEnd, true },
    { "DC 0.1, Mud Cut 80, Boom +20",
      [] (ProcessorUnderTest& p) {
          p.set (Params::mudCut, 80.0f);
          p.set (Params::boom, 20.0f);
      },
      false },
};

/** A sawtooth whose period is a whole number of samples, each sample at the middle of its
    step, so that every period's mean is exactly 0. */
juce::AudioBuffer<float> sawtooth (int samples, double rate)
{
    const int period = juce::roundToInt (rate / 100.0);
    juce::AudioBuffer<float> b (2, samples);
    for (int i = 0; i < samples; ++i)
    {
        const auto x = 0.5012f * static_cast<float> (2.0 * ((i % period) + 0.5) / period - 1.0);
        b.setSample (0, i, x);
        b.setSample (1, i, x);
    }
    return b;
}

/** The DC of the output's last second, dBFS: the mean of the channel whose mean is farthest
    from 0. */
double lastSecondDc (const juce::AudioBuffer<float>& b, double rate)
{
    const int from = b.getNumSamples() - juce::roundToInt (rate);
    double worst = 0.0;
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
    {
        double sum = 0.0;
        for (int i = from; i < b.getNumSamples(); ++i)
            sum += b.getSample (ch, i);
        worst = juce::jmax (worst, std::abs (sum / (b.getNumSamples() - from)));
    }
    return 20.0 * std::log10 (juce::jmax (worst, 1.0e-20));
}
} // namespace

TEST (OutputDc, NoneLeftAfterASecondAtAnyRateOrChoice)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
        for (int os = 0; os < 4; ++os)
            for (const auto& c : dcCases)
            {
                SCOPED_TRACE (juce::String (rate) + " Hz, os " + juce::String (os) + ", " + c.name);
                ProcessorUnderTest p (2, rate, 512, os);
                c.apply (p);

                const int n = juce::roundToInt (4.0 * rate);
                juce::AudioBuffer<float> b (2, n);
                if (c.sawtooth)
                    b = sawtooth (n, rate);
                else
                    for (int ch = 0; ch < 2; ++ch)
                        juce::FloatVectorOperations::fill (b.getWritePointer (ch), 0.1f, n);
                p.process (b);

                EXPECT_LE (lastSecondDc (b, rate), -90.0);
            }
}

namespace
{
// The steady response (dB, output over input) to a -20 dBFS sine at these frequencies, before
// the output had its DC blocker: measured through tarvo2-render (without latency compensation)
// with the same stepped sine as below, at the settings named.
constexpr double responseFrequencies[] = { 20, 30, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 15000, 20000 };
constexpr size_t numResponseFrequencies = std::size (responseFrequencies);

struct ResponseRow
{
    double rate;
    int os;
    const char* setting; // "defaults", "Boom +20", "Thump 2.5" or "Airz 3.6"
    double dB[numResponseFrequencies];
};

const ResponseRow responseBefore[] = {
    // clang-format off
    { 48000.0, 0, "defaults", { -2.8188, -0.1703, 1.0950, -0.5696, -0.2104, -0.0439, -0.0114, -0.0029, -0.0004, -0.0001, -0.0000, 0.0000 } },
    { 48000.0, 0, "Boom +20", { 18.7436, 20.5977, 25.3862, 20.2604, 6.6726, -5.6921, -1.2194, -0.2896, -0.0419, -0.0070, -0.0008, 0.0011 } },
    { 48000.0, 0, "Thump 2.5", { -2.6224, 0.3429, 2.4473, 4.2770, -1.4209, -5.6041, -2.5278, -0.7878, -0.1283, -0.0254, -0.0067, -0.0011 } },
    { 48000.0, 0, "Airz 3.6", { -2.8201, -0.1716, 1.0927, -0.5750, -0.2120, -0.0424, -0.0038, 0.0313, 0.3645, 3.3300, 8.6684, 10.9298 } },
    { 44100.0, 0, "defaults", { -2.8187, -0.1702, 1.0952, -0.5691, -0.2102, -0.0438, -0.0114, -0.0028, -0.0004, -0.0001, -0.0000, 0.0000 } },
    { 96000.0, 0, "defaults", { -2.8194, -0.1709, 1.0941, -0.5727, -0.2114, -0.0441, -0.0115, -0.0029, -0.0005, -0.0001, -0.0000, -0.0000 } },
    { 48000.0, 1, "defaults", { -2.8926, -0.3210, 0.5967, 1.3514, -0.4351, -0.1439, -0.0435, -0.0114, -0.0018, -0.0004, -0.0002, -0.0001 } },
    { 48000.0, 1, "Boom +20", { 17.8459, 18.7130, 20.0923, 25.4549, 20.3659, 1.8010, -5.5483, -1.2149, -0.1825, -0.0418, -0.0160, -0.0070 } },
    { 48000.0, 1, "Thump 2.5", { -2.6872, 0.2139, 2.0871, 5.3944, -1.0173, -5.8034, -2.5770, -0.8034, -0.1369, -0.0328, -0.0132, -0.0064 } },
    { 48000.0, 1, "Airz 3.6", { -2.8940, -0.3223, 0.5956, 1.3485, -0.4487, -0.1446, -0.0330, 0.0406, 0.5757, 3.8464, 7.6619, 9.7323 } },
    { 44100.0, 1, "defaults", { -2.8925, -0.3210, 0.5968, 1.3515, -0.4345, -0.1437, -0.0434, -0.0114, -0.0018, -0.0004, -0.0002, -0.0001 } },
    { 96000.0, 1, "defaults", { -2.8929, -0.3213, 0.5965, 1.3511, -0.4384, -0.1447, -0.0437, -0.0115, -0.0019, -0.0005, -0.0002, -0.0001 } },
    { 48000.0, 2, "defaults", { -2.9279, -0.3723, 0.4812, 0.7519, 1.4004, -0.3289, -0.1411, -0.0433, -0.0073, -0.0018, -0.0008, -0.0004 } },
    { 48000.0, 2, "Boom +20", { 17.6050, 18.2247, 18.8345, 20.1707, 25.4722, 15.9150, 1.9712, -5.4737, -0.7611, -0.1824, -0.0781, -0.0418 } },
    { 48000.0, 2, "Thump 2.5", { -2.7202, 0.1671, 1.9921, 4.9973, 0.0586, -6.1872, -2.7338, -0.8419, -0.1443, -0.0360, -0.0157, -0.0085 } },
    { 48000.0, 2, "Airz 3.6", { -2.9294, -0.3736, 0.4801, 0.7512, 1.3971, -0.3466, -0.1360, 0.0123, 0.6295, 3.9496, 7.4764, 9.3836 } },
    { 44100.0, 2, "defaults", { -2.9279, -0.3722, 0.4812, 0.7519, 1.4004, -0.3285, -0.1410, -0.0432, -0.0073, -0.0018, -0.0008, -0.0004 } },
    { 96000.0, 2, "defaults", { -2.9281, -0.3724, 0.4811, 0.7518, 1.4003, -0.3312, -0.1420, -0.0435, -0.0074, -0.0019, -0.0008, -0.0005 } },
    { 48000.0, 3, "defaults", { -2.9452, -0.3927, 0.4469, 0.6397, 0.7647, 1.6992, -0.3141, -0.1397, -0.0283, -0.0073, -0.0032, -0.0018 } },
    { 48000.0, 3, "Boom +20", { 17.5369, 18.0909, 18.5119, 18.9378, 20.1792, 28.5815, 15.9502, 2.0565, -3.3322, -0.7605, -0.3298, -0.1823 } },
    { 48000.0, 3, "Thump 2.5", { -2.7366, 0.1476, 1.9622, 4.9312, -0.7128, -2.5533, -3.1108, -0.9642, -0.1667, -0.0420, -0.0186, -0.0104 } },
    { 48000.0, 3, "Airz 3.6", { -2.9467, -0.3941, 0.4457, 0.6389, 0.7651, 1.6619, -0.3432, -0.0948, 0.6241, 3.9713, 7.4325, 9.2981 } },
    { 44100.0, 3, "defaults", { -2.9452, -0.3927, 0.4469, 0.6397, 0.7647, 1.6994, -0.3137, -0.1396, -0.0283, -0.0073, -0.0032, -0.0018 } },
    { 96000.0, 3, "defaults", { -2.9453, -0.3928, 0.4468, 0.6397, 0.7648, 1.6976, -0.3164, -0.1406, -0.0285, -0.0074, -0.0033, -0.0019 } },
    // clang-format on
};

constexpr double secondsPerFrequency = 1.2, measuredFrom = 0.7;

/** The response of a processor to each frequency in turn: a sine for secondsPerFrequency,
    measured (RMS out over RMS in) from measuredFrom into it, a whole number of cycles. */
std::vector<double> response (ProcessorUnderTest& p, double rate)
{
    const int segment = juce::roundToInt (secondsPerFrequency * rate), from = juce::roundToInt (measuredFrom * rate);
    std::vector<double> dB;
    for (double frequency : responseFrequencies)
    {
        const auto input = sine (2, segment, frequency, rate, 0.1f);
        auto output = input;
        p.process (output);

        double in = 0.0, out = 0.0;
        for (int i = from; i < segment; ++i)
        {
            in += juce::square (static_cast<double> (input.getSample (0, i)));
            out += juce::square (static_cast<double> (output.getSample (0, i)));
        }
        dB.push_back (10.0 * std::log10 (out / in));
    }
    return dB;
}
} // namespace

TEST (OutputDc, TheBlockerLeavesTheResponseFrom20HzUpAsItWas)
{
    for (const auto& row : responseBefore)
    {
        SCOPED_TRACE (juce::String (row.rate) + " Hz, os " + juce::String (row.os) + ", " + row.setting);
        ProcessorUnderTest p (2, row.rate, 512, row.os);
        const std::string setting = row.setting;
        if (setting == "Boom +20")
            p.set (Params::boom, 20.0f);
        else if (setting == "Thump 2.5")
            p.set (Params::thump, 2.5f);
        else if (setting == "Airz 3.6")
            p.set (Params::airz, 3.6f);

        const auto now = response (p, row.rate);
        for (size_t k = 0; k < numResponseFrequencies; ++k)
            EXPECT_NEAR (now[k], row.dB[k], 0.05) << responseFrequencies[k] << " Hz";
    }
}
