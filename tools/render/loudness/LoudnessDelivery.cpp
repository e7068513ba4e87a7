#include "LoudnessDelivery.h"

#include "BlockLevels.h"
#include "FileRender.h"
#include "TruePeakLimiter.h"

#include <algorithm>
#include <optional>

namespace
{
constexpr double tolerance = 0.05; // LU a measuring pass may miss the target by and still be the one written
constexpr int mostPasses = 8;

/** What one pass over the rendered file gave. */
struct Pass
{
    Loudness loudness;
    float peak = 0.0f;
    double sumSquares = 0.0;
    juce::int64 samples = 0;
    float deepestGain = 1.0f;
    juce::int64 beyondOneDb = 0;
};

double decibels (double gain)
{
    return gain > 0.0 ? 20.0 * std::log10 (gain) : -HUGE_VAL;
}

/** The plot's figures of the output's block from `from` (`n` samples of `kept`, which came out
    of the limiter at `limited`, if there is one). */
void addToTrace (RenderStats::Point& point, const juce::AudioBuffer<float>& kept, int from, int n, std::vector<TruePeakInterpolator::Window>& windows,
                 const TruePeakLimiter* limiter, int limited)
{
    double ignored = 0.0;
    addLevels (kept, from, n, point.outputPeak, ignored);
    // the block's own true peak: its crests lag by the interpolator's reach, which a plot does not show
    for (int ch = 0; ch < kept.getNumChannels(); ++ch)
    {
        windows[(size_t) ch].fill (kept.getReadPointer (ch, from), n);
        point.outputTruePeak = TruePeakInterpolator::get().scan (windows[(size_t) ch], n, point.outputTruePeak, true, nullptr);
    }
    if (limiter != nullptr)
    {
        const auto& gains = limiter->lastGains();
        const auto lowest = *std::min_element (gains.begin() + limited + from, gains.begin() + limited + from + n);
        point.limiterReduction = std::min (point.limiterReduction, (float) decibels (lowest));
    }
}

/** Each trace point's short-term loudness: the K-weighted energy of the 3 s up to its end. */
void addShortTermLoudness (const LoudnessMeter& meter, std::vector<RenderStats::Point>& trace, int traceBlock)
{
    const auto& segments = meter.weighted().segments();
    const int length = meter.weighted().segmentLength(), span = 30;
    std::vector<double> sums (segments.size() + 1, 0.0);
    for (size_t i = 0; i < segments.size(); ++i)
        sums[i + 1] = sums[i] + segments[i];
    for (size_t k = 0; k < trace.size(); ++k)
    {
        const auto end = std::min (segments.size(), (size_t) ((juce::int64) (k + 1) * traceBlock / length));
        const auto start = end >= (size_t) span ? end - (size_t) span : 0;
        const double energy = end > start ? (sums[end] - sums[start]) / ((double) (end - start) * length) : 0.0;
        trace[k].shortTermLoudness = energy > 0.0 ? (float) (-0.691 + 10.0 * std::log10 (energy)) : -HUGE_VALF;
    }
}

/** Reads `rendered`, applies `gain` and, with a ceiling, the limiter, and measures the result;
    with a sink writes it there too and puts the output's figures into `trace`. */
bool pass (SampleSource& rendered, SampleSink* sink, int channels, double sampleRate, int block, float gain,
           std::optional<float> limitTo, const std::function<void (double)>& progress, std::vector<RenderStats::Point>* trace,
           int traceBlock, Pass& result)
{
    std::optional<TruePeakLimiter> limiter;
    if (limitTo)
        limiter.emplace (channels, sampleRate, *limitTo);
    const int latency = limiter ? limiter->latency() : 0;
    if (limiter)
        limiter->countFrom (latency);

    LoudnessMeter meter (channels, sampleRate);
    std::vector<TruePeakInterpolator::Window> traceWindows (trace != nullptr ? (size_t) channels : 0);
    juce::AudioBuffer<float> buffer (channels, block);
    const auto length = rendered.length(), total = length + latency; // the limiter's delay flushed with silence
    juce::int64 written = 0;

    for (juce::int64 position = 0; position < total; position += block)
    {
        const int n = (int) std::min<juce::int64> (block, total - position);
        juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(), channels, 0, n);
        if (! rendered.read (piece, position))
            return false;
        piece.applyGain (gain);
        if (limiter)
            limiter->process (piece.getArrayOfWritePointers(), n);

        const int drop = (int) juce::jlimit<juce::int64> (0, n, latency - position);
        const int keep = n - drop;
        if (keep <= 0)
            continue;
        juce::AudioBuffer<float> kept (piece.getArrayOfWritePointers(), channels, drop, keep);
        addLevels (kept, 0, keep, result.peak, result.sumSquares);
        meter.add (kept, 0, keep);

        if (trace != nullptr)
            for (int i = 0; i < keep;)
            {
                const auto point = (size_t) ((written + i) / traceBlock);
                const int part = (int) std::min<juce::int64> (keep - i, (juce::int64) (point + 1) * traceBlock - (written + i));
                if (point < trace->size())
                    addToTrace ((*trace)[point], kept, i, part, traceWindows, limiter ? &*limiter : nullptr, drop);
                i += part;
            }

        written += keep;
        if (sink != nullptr && ! sink->write (kept, keep))
            return false;
        if (progress)
            progress ((double) (position + n) / (double) std::max<juce::int64> (1, total));
    }

    result.samples = written;
    result.loudness = meter.result();
    if (trace != nullptr)
        addShortTermLoudness (meter, *trace, traceBlock);
    if (limiter)
        result.deepestGain = limiter->deepestGain(), result.beyondOneDb = limiter->samplesBeyondOneDb();
    return true;
}
} // namespace

bool LoudnessDelivery::deliver (SampleSource& rendered, SampleSink& sink, int channels, double sampleRate, const RenderOptions& options,
                                const std::function<void (double)>& progress, RenderStats& stats)
{
    const double ceiling = options.truePeakCeiling, held = ceiling - margin;
    auto& match = stats.loudnessMatch;
    match = matchLoudness (stats.outputLoudness, options.targetLoudness, held);
    match.ceiling = ceiling;

    const int block = juce::jmax (1, options.blockSize);
    double gainDb = match.gainDb;
    std::optional<float> limitTo;

    if (match.limitedByCeiling && options.limiter)
    {
        // The gain the target asks for, and the limiter after it. Each measuring pass moves
        // the gain by the loudness still missing, scaled by how the last step moved it.
        match.limitedByCeiling = false;
        match.limited = true;
        double threshold = held, slope = 1.0, lastGain = 0.0, lastLoudness = 0.0;
        gainDb = match.wantedGainDb;
        for (match.passes = 1; match.passes < mostPasses; ++match.passes)
        {
            Pass trial;
            const auto scaled = [&] (double f) { if (progress) progress ((match.passes - 1 + f) / (match.passes + 1.0)); };
            if (! pass (rendered, nullptr, channels, sampleRate, block, (float) juce::Decibels::decibelsToGain (gainDb),
                        (float) juce::Decibels::decibelsToGain (threshold), scaled, nullptr, block, trial))
                return false;

            const double missing = options.targetLoudness - trial.loudness.integrated;
            const double over = decibels (trial.loudness.truePeak) - held;
            if (std::abs (missing) <= tolerance && over <= 0.0)
                break;
            if (over > 0.0)
                threshold -= over + 0.01; // the limiter's few samples of overshoot, taken off its ceiling

            if (match.passes > 1 && std::abs (gainDb - lastGain) > 1.0e-6)
                slope = juce::jlimit (0.1, 1.0, (trial.loudness.integrated - lastLoudness) / (gainDb - lastGain));
            lastGain = gainDb, lastLoudness = trial.loudness.integrated;
            gainDb += missing / slope;
        }
        limitTo = (float) juce::Decibels::decibelsToGain (threshold);
    }
    match.gainDb = gainDb;

    // The pass that writes. The plot's output peaks are those written.
    for (auto& point : stats.trace)
        point.outputPeak = 0.0f, point.outputTruePeak = 0.0f, point.limiterReduction = 0.0f;
    Pass written;
    if (! pass (
            rendered, &sink, channels, sampleRate, block, (float) juce::Decibels::decibelsToGain (gainDb, -1000.0), limitTo,
            [&] (double f) { if (progress) progress ((match.passes + f) / (match.passes + 1.0)); },
            stats.trace.empty() ? nullptr : &stats.trace, stats.traceBlockSize, written))
        return false;

    stats.outputPeak = written.peak;
    stats.outputSumSquares = written.sumSquares;
    stats.outputSamples = written.samples;
    stats.outputLoudness = written.loudness;
    match.deepestLimitDb = limitTo ? decibels (written.deepestGain) : 0.0;
    match.secondsBeyondOneDb = (double) written.beyondOneDb / sampleRate;
    return true;
}
