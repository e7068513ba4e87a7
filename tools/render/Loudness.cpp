/*
 * Turns K-weighted 100 ms segment sums into integrated loudness and loudness range, and formats
 * the results as text. LoudnessMeter passes every block to both a KWeightedEnergy and a
 * TruePeakMeter. result then builds gated blocks from the segment sums and adds the true peak.
 * result can be called at any point and covers the complete segments so far.
 */
#include "Loudness.h"

#include <algorithm>
#include <numeric>

juce::String Loudness::format (double value)
{
    return std::isfinite (value) ? juce::String (value, 1) : juce::String (value < 0.0 ? "-inf" : "inf");
}

juce::String Loudness::truePeakText() const
{
    return format (truePeak > 0.0 ? 20.0 * std::log10 (truePeak) : -HUGE_VAL);
}

namespace
{
double lufs (double meanSquare)
{
    // Zero energy maps to -inf instead of reaching log10 (0); the -0.691 is the offset in the
    // BS.1770 loudness formula.
    return meanSquare > 0.0 ? -0.691 + 10.0 * std::log10 (meanSquare) : -HUGE_VAL;
}

/** The mean square of each window of `width` segments, one every `hop` segments. */
std::vector<double> blocks (const std::vector<double>& sums, int segmentLength, int width, int hop)
{
    std::vector<double> result;
    // The sums already add all channels, so dividing by the samples of one channel adds channel
    // energies rather than averaging them. For example, 4 segments of 4800 samples at 48 kHz
    // divide by 19200.
    const double samples = (double) width * segmentLength;
    // Only whole windows count, so fewer than `width` segments give no blocks at all.
    for (size_t end = (size_t) width; end <= sums.size(); end += (size_t) hop)
        result.push_back (std::accumulate (sums.begin() + (std::ptrdiff_t) (end - (size_t) width), sums.begin() + (std::ptrdiff_t) end, 0.0) / samples);
    return result;
}

/** The blocks above the absolute gate (-70 LUFS) and then above the relative one, `relativeLu`
    under the mean of the first. */
std::vector<double> gated (const std::vector<double>& all, double relativeLu)
{
    // The -70 LUFS gate expressed as a mean square, the inverse of lufs.
    const double absolute = std::pow (10.0, (-70.0 + 0.691) / 10.0);
    std::vector<double> loud;
    std::copy_if (all.begin(), all.end(), std::back_inserter (loud), [=] (double e) { return e >= absolute; });
    if (loud.empty())
        return loud;

    // relativeLu is negative, so this threshold lies that many LU below the mean energy of the
    // blocks that passed the absolute gate.
    const double relative = std::accumulate (loud.begin(), loud.end(), 0.0) / (double) loud.size() * std::pow (10.0, relativeLu / 10.0);
    loud.erase (std::remove_if (loud.begin(), loud.end(), [=] (double e) { return e < relative; }), loud.end());
    return loud;
}
} // namespace

Loudness Loudness::fromSegments (const std::vector<double>& sums, int segmentLength)
{
    Loudness l;

    const auto momentary = gated (blocks (sums, segmentLength, 4, 1), -10.0);
    if (! momentary.empty())
        l.integrated = lufs (std::accumulate (momentary.begin(), momentary.end(), 0.0) / (double) momentary.size());

    auto shortTerm = gated (blocks (sums, segmentLength, 30, 10), -20.0);
    if (! shortTerm.empty())
    {
        std::sort (shortTerm.begin(), shortTerm.end());
        // Nearest rank on the sorted blocks: with 21 blocks, 0.10 picks index 2 and 0.95 picks
        // index 19.
        const auto at = [&] (double fraction) { return shortTerm[(size_t) std::lround ((double) (shortTerm.size() - 1) * fraction)]; };
        l.range = lufs (at (0.95)) - lufs (at (0.10));
    }
    return l;
}

LoudnessMeter::LoudnessMeter (int numChannels, double sampleRate)
    : energy (numChannels, sampleRate), peak (numChannels, sampleRate), pointers ((size_t) std::max (1, numChannels))
{
}

void LoudnessMeter::add (const juce::AudioBuffer<float>& buffer, int start, int numSamples)
{
    if (numSamples <= 0 || buffer.getNumChannels() == 0)
        return;

    const juce::ScopedNoDenormals noDenormals; // the filters' tails after a sound stops
    // Meter channels beyond the buffer's repeat its last channel; a mono buffer into a stereo
    // meter feeds channel 0 twice.
    for (size_t c = 0; c < pointers.size(); ++c)
        pointers[c] = buffer.getReadPointer (juce::jmin ((int) c, buffer.getNumChannels() - 1), start);

    energy.add (pointers.data(), numSamples);
    peak.add (pointers.data(), numSamples);
}

Loudness LoudnessMeter::result() const
{
    auto l = Loudness::fromSegments (energy.segments(), energy.segmentLength());
    l.truePeak = peak.peak();
    return l;
}
