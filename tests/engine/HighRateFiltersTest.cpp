// The strip's filters at every host rate and oversampling choice: what a sine leaves below
// 40 Hz, how soon the output falls silent after the input stops, and how close the filters'
// responses are to their designs. Slow filters at high rates are where limited precision
// shows first: a 20 Hz high-pass at 192 kHz x 8 has its poles 3e-4 from z = 1.
#include "EngineFixture.h"

#include <juce_dsp/juce_dsp.h>

#include <complex>
#include <sstream>

namespace
{
constexpr double hostRates[] = { 44100.0, 48000.0, 96000.0, 192000.0 };

double dBFS (double x) { return 20.0 * std::log10 (std::max (x, 1.0e-20)); }

/** Channel 0 below 40 Hz (an eighth-order Butterworth low-pass in double precision): its RMS and
    its mean (the DC) over [from, to) seconds, in dBFS. */
struct LowBand
{
    double rms, dc;
};

LowBand lowBand (const juce::AudioBuffer<float>& b, double rate, double from, double to)
{
    auto sections = juce::dsp::FilterDesign<double>::designIIRLowpassHighOrderButterworthMethod (40.0, rate, 8);
    std::vector<juce::dsp::IIR::Filter<double>> filters;
    for (auto& c : sections)
        filters.emplace_back (c);

    const int start = static_cast<int> (from * rate), end = static_cast<int> (to * rate);
    double sumSquares = 0.0, sum = 0.0;
    for (int i = 0; i < end; ++i)
    {
        double x = b.getSample (0, i);
        for (auto& f : filters)
            x = f.processSample (x);
        if (i >= start)
        {
            sumSquares += x * x;
            sum += x;
        }
    }
    const double n = end - start;
    return { dBFS (std::sqrt (sumSquares / n)), dBFS (std::abs (sum / n)) };
}

struct Setting
{
    const char* name;
    std::vector<std::pair<const char*, float>> knobs;
};

// The defaults are Mud Cut 20 Hz and Thump 1, the low ends of their ranges; the last setting
// drives every other recursion as well: the Boom ladder at full level, both compressors
// working hard, Heat saturating, Airz at its top.
const Setting settings[] = { { "default", {} },
                             { "Mud Cut 80", { { Params::mudCut, 80.0f } } },
                             { "Thump 2.5", { { Params::thump, 2.5f } } },
                             { "all driven", { { Params::boom, 20.0f }, { Params::pop, 36.0f }, { Params::crush, 10.0f }, { Params::heat, 2.0f }, { Params::airz, 3.6f }, { Params::thump, 2.5f } } } };
} // namespace

TEST (HighRates, SineLeavesNothingBelow40Hz)
{
    // A 1 kHz sine at -20 dBFS leaves at most -120 dBFS below 40 Hz, at -1 dBFS at most -100 dBFS.
    struct Level
    {
        float dB;
        double limit;
    };
    const Level levels[] = { { -20.0f, -120.0 }, { -1.0f, -100.0 } };

    std::ostringstream table;
    for (const double rate : hostRates)
        for (int os = 0; os < 4; ++os)
            for (const auto& setting : settings)
                for (const auto& level : levels)
                {
                    EngineUnderTest e (2, rate, 512, os);
                    for (const auto& [id, value] : setting.knobs)
                        e.set (id, value);

                    auto b = sine (2, static_cast<int> (2.0 * rate), 1000.0, rate, juce::Decibels::decibelsToGain (level.dB));
                    e.process (b);

                    const auto low = lowBand (b, rate, 1.0, 2.0);
                    table << rate << " Hz, os " << os << ", " << setting.name << ", " << level.dB << " dBFS: below 40 Hz " << low.rms
                          << ", DC " << low.dc << "\n";
                    EXPECT_LE (low.rms, level.limit) << rate << " Hz, os " << os << ", " << setting.name << ", " << level.dB << " dBFS";
                    EXPECT_LE (low.dc, level.limit) << rate << " Hz, os " << os << ", " << setting.name << ", " << level.dB << " dBFS";
                }
    std::cout << table.str();
}

TEST (HighRates, OutputFallsSilentWithinTheReportedTail)
{
    // Noise at full scale for half a second, then silence: from the tail the plug-in reports
    // on (1.4 s, the output DC blocker's decay from full scale), nothing above -120 dBFS, at
    // the defaults and with the Boom ladder, Thump and both compressors driven hard by a
    // signal raised by 24 dB. And a steady DC input through Boom at its top, which leaves the
    // DC blocker its largest step down when the input stops.
    Setting driven = settings[3];
    driven.knobs.emplace_back (Params::inputGain, 24.0f);
    const Setting boomDc { "DC 0.1, Boom +20, Mud Cut 80", { { Params::boom, 20.0f }, { Params::mudCut, 80.0f } } };
    for (const auto& setting : { settings[0], driven, boomDc })
        for (const double rate : hostRates)
            for (int os = 0; os < 4; ++os)
            {
                ProcessorUnderTest e (2, rate, 512, os);
                for (const auto& [id, value] : setting.knobs)
                    e.set (id, value);
                const double tail = e.processor.getTailLengthSeconds();
                ASSERT_LE (tail, 1.5);

                const int burst = static_cast<int> (0.5 * rate), after = static_cast<int> (tail * rate), window = static_cast<int> (0.1 * rate);
                auto b = noise (2, burst + after + window, 1.0f);
                if (setting.name == boomDc.name)
                    for (int ch = 0; ch < 2; ++ch)
                        juce::FloatVectorOperations::fill (b.getWritePointer (ch), 0.1f, burst);
                for (int ch = 0; ch < 2; ++ch)
                    b.clear (ch, burst, after + window);
                e.process (b);

                for (int ch = 0; ch < 2; ++ch)
                    EXPECT_LE (dBFS (peak (b, ch, burst + after, burst + after + window)), -120.0)
                        << setting.name << ", " << rate << " Hz, os " << os << ", channel " << ch;
            }
}

namespace
{
/** The response of a second-order section's coefficients at f, from its transfer function. */
template <typename Section>
double sectionMagnitude (const Section& s, double f, double rate)
{
    const std::complex<double> z = std::polar (1.0, -juce::MathConstants<double>::twoPi * f / rate); // z^-1
    const auto b = static_cast<double> (s.b0) + static_cast<double> (s.b1) * z + static_cast<double> (s.b2) * z * z;
    const auto a = 1.0 + static_cast<double> (s.a1) * z + static_cast<double> (s.a2) * z * z;
    return std::abs (b / a);
}

/** The analog prototypes the designs come from, at the frequency a bilinear transform with its
    warping fixed at f0 maps f to: s = j tan (pi f / rate) / tan (pi f0 / rate). */
std::complex<double> warped (double f, double f0, double rate)
{
    const double pi = juce::MathConstants<double>::pi;
    return { 0.0, std::tan (pi * f / rate) / std::tan (pi * f0 / rate) };
}

double analogPeak (double f, double f0, double q, double gain, double rate)
{
    const auto s = warped (f, f0, rate);
    const double a = std::sqrt (gain);
    return std::abs ((s * s + s * (a / q) + 1.0) / (s * s + s / (a * q) + 1.0));
}

double analogHighPass (double f, double f0, double rate)
{
    const auto s = warped (f, f0, rate);
    return std::abs (s * s / (s * s + s * std::sqrt (2.0) + 1.0));
}

double analogHighShelf (double f, double f0, double q, double gain, double rate)
{
    const auto s = warped (f, f0, rate);
    const double a = std::sqrt (gain), sqrtA = std::sqrt (a);
    return std::abs (a * (a * s * s + s * (sqrtA / q) + 1.0) / (s * s + s * (sqrtA / q) + a));
}
} // namespace

TEST (HighRates, FilterResponsesMatchTheirDesignsWithin0p01dB)
{
    // Thump (its peak and its dip together), Airz and Mud Cut as the engine designs them, at
    // both ends of their ranges, against the analog designs: centre or corner frequency, Q and
    // gain per setting, from 20 Hz to 20 kHz.
    struct Knobs
    {
        float mudCut, thump, airz;
    };
    const Knobs knobs[] = { { 20.0f, 1.0f, 1.0f }, { 80.0f, 2.5f, 3.6f }, { 45.0f, 1.7f, 2.2f } };
    const double frequencies[] = { 20.0, 31.5, 63.0, 115.0, 250.0, 320.0, 1000.0, 4000.0, 12000.0, 16000.0, 20000.0 };

    for (const double rate : hostRates)
        for (int os = 0; os < 4; ++os)
            for (const auto& k : knobs)
            {
                EngineUnderTest e (2, rate, 64, os);
                e.set (Params::mudCut, k.mudCut);
                e.set (Params::thump, k.thump);
                e.set (Params::airz, k.airz);
                juce::AudioBuffer<float> b (2, 64);
                b.clear();
                e.process (b); // designs the filters for these settings

                // The knob values as the parameters hold them (rounded to their steps).
                const double mudCut = e.settings.mudCut;
                const float thump = e.settings.thump, airz = e.settings.airz;
                const double stripRate = static_cast<float> ((1 << os) * rate);

                for (const double f : frequencies)
                {
                    if (f >= 0.45 * rate)
                        continue;
                    const auto& mix = e.engine.mixStage();
                    const double thumpGot = sectionMagnitude (mix.thumpPeakFilters()[0], f, stripRate) * sectionMagnitude (mix.thumpDipFilters()[0], f, stripRate);
                    const double thumpWanted = analogPeak (f, 5.0 * thump + 110.0, thump / 10.0 + 0.5, thump, stripRate)
                                               * analogPeak (f, 320.0, 0.5, 1.0 / thump, stripRate);
                    const double airzGot = sectionMagnitude (mix.airzFilters()[0], f, stripRate);
                    const double airzWanted = analogHighShelf (f, 10.0 * airz + 12000.0, airz / 10.0 + 0.3, airz, stripRate);
                    const double mudGot = sectionMagnitude (e.engine.mudCutStage().filters()[0], f, stripRate);
                    const double mudWanted = analogHighPass (f, mudCut, stripRate);

                    const auto where = [&] (const char* what) {
                        std::ostringstream s;
                        s << what << " at " << f << " Hz, host " << rate << " Hz, os " << os << ", Mud Cut " << k.mudCut << ", Thump " << k.thump
                          << ", Airz " << k.airz;
                        return s.str();
                    };
                    EXPECT_NEAR (dBFS (thumpGot), dBFS (thumpWanted), 0.01) << where ("Thump");
                    EXPECT_NEAR (dBFS (airzGot), dBFS (airzWanted), 0.01) << where ("Airz");
                    EXPECT_NEAR (dBFS (mudGot), dBFS (mudWanted), 0.01) << where ("Mud Cut");
                }
            }
}
