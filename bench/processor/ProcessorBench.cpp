// Real-time factor (seconds of audio per second of CPU) of the plug-in's processBlock at
// 48 kHz with 512-sample stereo blocks, beside the straightforward JUCE chain of the same
// shape, for every oversampling choice, with a table of both and their ratio at the end.
// On a busy machine: --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
// (the table then takes the medians).
#include "NaiveChain.h"
#include "state/ParameterIds.h"

#include "PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;

juce::AudioBuffer<float> programme()
{
    juce::AudioBuffer<float> b (2, block * 64);
    std::mt19937 rng (11);
    std::normal_distribution<float> n (0.0f, 0.2f);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < b.getNumSamples(); ++i)
            b.setSample (ch, i, n (rng) * (0.3f + 0.7f * (float) ((i / 6000) % 2)));
    return b;
}

void reportRealTime (benchmark::State& state)
{
    state.counters["x_realtime"] = benchmark::Counter ((double) block / rate,
                                                       benchmark::Counter::kIsIterationInvariantRate);
}

template <typename Process>
void runBlocks (benchmark::State& state, Process&& process)
{
    static const auto source = programme();
    juce::AudioBuffer<float> buffer (2, block);
    int offset = 0;

    for (auto _ : state)
    {
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, source, ch, offset, block);
        offset = (offset + block) % source.getNumSamples();
        process (buffer);
        benchmark::DoNotOptimize (buffer.getReadPointer (0)[0]);
    }

    reportRealTime (state);
}

/** The settings every processor here is measured with: the "os" choice, some compression
    and Heat on; prepared at 48 kHz for the benchmark's blocks. */
void prepareAsMeasured (GuipluginAudioProcessor& p, int oversampling)
{
    auto* os = p.parameters->getParameter (Params::oversampling);
    os->setValueNotifyingHost (os->convertTo0to1 ((float) oversampling));
    p.parameters->getParameter (Params::pop)->setValueNotifyingHost (0.6f);  // some compression
    p.parameters->getParameter (Params::heat)->setValueNotifyingHost (0.4f); // Heat on
    p.setRateAndBufferSizeDetails (rate, block);
    p.prepareToPlay (rate, block);
}

void ProcessBlock (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    GuipluginAudioProcessor p;
    prepareAsMeasured (p, (int) state.range (0));
    juce::MidiBuffer midi;

    runBlocks (state, [&] (juce::AudioBuffer<float>& b) { p.processBlock (b, midi); });
}

/** processBlock while Airz, Thump and Width are automated with a new value every block, so
    that the engine glides all the time: the cost of smoothing the knobs. */
void ProcessGliding (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    GuipluginAudioProcessor p (GuipluginAudioProcessor::Presets::none);
    prepareAsMeasured (p, (int) state.range (0));
    juce::MidiBuffer midi;
    int step = 0;

    runBlocks (state, [&] (juce::AudioBuffer<float>& b) {
        const float position = 0.25f + 0.5f * (float) (step++ % 2);
        for (auto* id : { Params::airz, Params::thump, Params::width })
            p.parameters->getParameter (id)->setValueNotifyingHost (position);
        p.processBlock (b, midi);
    });
}

/** processBlock on digital silence, once the engine has come to rest (after 20 s of it). */
void ProcessSilence (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    GuipluginAudioProcessor p (GuipluginAudioProcessor::Presets::none);
    prepareAsMeasured (p, (int) state.range (0));
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> buffer (2, block);

    static const auto source = programme();
    for (int start = 0; start + block <= source.getNumSamples(); start += block)
    {
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, source, ch, start, block);
        p.processBlock (buffer, midi);
    }
    for (int b = 0; b < static_cast<int> (20.0 * rate) / block; ++b)
    {
        buffer.clear();
        p.processBlock (buffer, midi);
    }
    if (! p.engine.isResting())
        state.SkipWithError ("the engine did not come to rest");

    for (auto _ : state)
    {
        buffer.clear();
        p.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0)[0]);
    }

    reportRealTime (state);
}

void NaiveReference (benchmark::State& state)
{
    NaiveChain chain;
    chain.prepare (rate, block, (int) state.range (0));
    runBlocks (state, [&] (juce::AudioBuffer<float>& b) { chain.process (b); });
}

/** JUCE's oversampler up and down, with the plug-in's half-band IIR filters (second argument 0)
    or the linear-phase half-band FIR filters with the same pass band and attenuation (1), for their costs
    side by side, with each one's latency (host samples) as a counter. */
void OversamplerOnly (benchmark::State& state)
{
    using Oversampling = juce::dsp::Oversampling<float>;
    const bool linearPhase = state.range (1) != 0;
    Oversampling o (2, (size_t) state.range (0), linearPhase ? Oversampling::filterHalfBandFIREquiripple : Oversampling::filterHalfBandPolyphaseIIR,
                    true, false);
    o.initProcessing (block);
    state.counters["latency"] = o.getLatencyInSamples();
    runBlocks (state, [&] (juce::AudioBuffer<float>& b) {
        juce::dsp::AudioBlock<float> host (b);
        o.processSamplesUp (host);
        o.processSamplesDown (host);
    });
}
} // namespace

// Argument: the oversampling choice index (0 "off", 1 "2x", 2 "4x", 3 "8x").
BENCHMARK (ProcessBlock)->DenseRange (0, 3)->Unit (benchmark::kMicrosecond);
BENCHMARK (ProcessSilence)->DenseRange (0, 3)->Unit (benchmark::kMicrosecond);
BENCHMARK (ProcessGliding)->DenseRange (0, 3)->Unit (benchmark::kMicrosecond);
BENCHMARK (NaiveReference)->DenseRange (0, 3)->Unit (benchmark::kMicrosecond);
// Arguments: the stages (1 to 3) and the filters (0 the plug-in's IIR, 1 linear-phase FIR).
BENCHMARK (OversamplerOnly)->ArgsProduct ({ { 1, 2, 3 }, { 0, 1 } })->Unit (benchmark::kMicrosecond);

namespace
{
/** The console report, then a table of processBlock's and the naive chain's real-time factors
    from the same run and their ratio, per oversampling choice. With repetitions, the medians. */
class SummaryReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns (runs);

        for (const auto& run : runs)
        {
            const auto counter = run.counters.find ("x_realtime");
            if (counter == run.counters.end() || run.error_occurred)
                continue;

            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type == Run::RT_Aggregate && ! median)
                continue;

            auto& entry = factors[run.run_name.str()];
            if (median || ! entry.fromMedian)
                entry = { counter->second.value, median };
        }
    }

    void printSummary() const
    {
        const char* names[] = { "off", "2x", "4x", "8x" };
        std::printf ("\n%-4s %16s %16s %8s %16s\n", Params::oversampling, "processBlock", "naive chain", "ratio", "silence costs");

        for (int index = 0; index < 4; ++index)
        {
            const auto engine = find ("ProcessBlock/" + std::to_string (index));
            const auto naive = find ("NaiveReference/" + std::to_string (index));
            if (engine <= 0.0 || naive <= 0.0)
                continue;
            const auto silence = find ("ProcessSilence/" + std::to_string (index));
            std::printf ("%-4s %15.1fx %15.1fx %8.2f", names[index], engine, naive, engine / naive);
            if (silence > 0.0)
                std::printf (" %15.2f%%", 100.0 * engine / silence);
            std::printf ("\n");
        }
        std::printf ("(x real time: seconds of 48 kHz stereo audio per CPU second, 512-sample blocks;\n"
                     " silence costs: a resting instance's CPU time as a share of a playing one's)\n");
    }

private:
    struct Factor
    {
        double value = 0.0;
        bool fromMedian = false;
    };

    double find (const std::string& name) const
    {
        const auto it = factors.find (name);
        return it != factors.end() ? it->second.value : 0.0;
    }

    std::map<std::string, Factor> factors;
};
} // namespace

int main (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    reporter.printSummary();
    benchmark::Shutdown();
    return 0;
}
