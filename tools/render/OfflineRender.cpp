/*
 * Runs the processor offline over a whole source, block by block, and writes the output to a sink
 * while measuring what goes in and out. renderOffline first lays out the buses (programme, plus a
 * key if there is one) and prepares the processor. It reads the latency after one empty block,
 * then loops. Each pass reads the input and key into one shared buffer and splits the block at
 * automation changes. It processes in place, drops the first latency samples and writes the rest.
 * Input levels and loudness are taken before processing, because the processor overwrites that
 * same buffer.
 */
#include "OfflineRender.h"

#include "BlockLevels.h"

#include "PluginProcessor.h"
#include "state/ParameterIds.h"

#include <algorithm>

float RenderStats::inputRms() const
{
    return inputSamples > 0 ? (float) std::sqrt (inputSumSquares / (double) inputSamples) : 0.0f;
}

float RenderStats::outputRms() const
{
    return outputSamples > 0 ? (float) std::sqrt (outputSumSquares / (double) outputSamples) : 0.0f;
}

bool BufferSource::read (juce::AudioBuffer<float>& buffer, juce::int64 position)
{
    // Clearing first gives the zeros past the end that SampleSource::read promises; only the first
    // n samples are then copied.
    buffer.clear();
    const auto available = std::max<juce::int64> (0, data.getNumSamples() - position);
    const int n = (int) std::min<juce::int64> (buffer.getNumSamples(), available);

    // Buffer channels beyond the data's stay silent, and nothing is copied once position passes
    // the end.
    for (int ch = 0; ch < juce::jmin (buffer.getNumChannels(), data.getNumChannels()) && n > 0; ++ch)
        buffer.copyFrom (ch, 0, data, ch, (int) position, n);
    return true;
}

bool renderOffline (GuipluginAudioProcessor& processor, SampleSource& source, SampleSink& sink,
                    int numChannels, double sampleRate, const RenderOptions& options, RenderStats& stats)
{
    const auto channelSet = [] (int n) { return n == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo(); };
    const auto set = channelSet (numChannels);
    // Clamped to one or two channels, and 0 without a key, so the buffer below gets no key
    // channels then.
    const int keyChannels = options.key != nullptr ? juce::jlimit (1, 2, options.keyChannels) : 0;
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    // A processor with a second input bus gets it listed as disabled when there is no key.
    if (processor.getBusCount (true) > 1)
        layout.inputBuses.add (keyChannels > 0 ? channelSet (keyChannels) : juce::AudioChannelSet::disabled());
    layout.outputBuses.add (set);

    if (! processor.setBusesLayout (layout))
        return false;

    const int block = juce::jmax (1, options.blockSize);
    processor.setNonRealtime (true);
    processor.setRateAndBufferSizeDetails (sampleRate, block);
    processor.prepareToPlay (sampleRate, block);

    // Processing one empty block lets a changed oversampling choice take effect before the
    // latency is read.
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> empty (numChannels, 0);
    processor.processBlock (empty, midi);

    // The latency hosts are told: the oversamplers' delay at mid frequencies to the nearest
    // whole sample. With the power switch on the input passes undelayed, so there is nothing
    // to compensate.
    const bool passedThrough = processor.parameters->getRawParameterValue (Params::power)->load() != 0.0f;
    stats.latencySamples = passedThrough                   ? 0
                           : processor.engine.isPrepared() ? processor.engine.latencySamples()
                                                           : processor.getLatencySamples();
    stats.latencyCompensated = options.compensateLatency;
    stats.traceBlockSize = block;

    const auto length = source.length();
    const juce::int64 toSkip = options.compensateLatency ? stats.latencySamples : 0;
    // For example, 48000 input samples with a latency of 37 process 48037 samples, drop the first
    // 37 and write 48000.
    const juce::int64 total = length + toSkip; // input plus the flushed tail

    // The programme's channels first, then the key's, as the processor's buses are laid out.
    juce::AudioBuffer<float> buffer (numChannels + keyChannels, block);
    stats.keyed = keyChannels > 0;
    juce::int64 skipped = 0;
    AutomationPlayer automation (options.automation, processor, sampleRate);
    LoudnessMeter inputLoudness (numChannels, sampleRate), outputLoudness (numChannels, sampleRate);

    for (juce::int64 position = 0; position < total; position += block)
    {
        const int n = (int) std::min<juce::int64> (block, total - position);
        // piece aliases the programme channels of buffer, so reading into it fills what `whole`
        // hands the processor; n is short only on the last pass.
        juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(), numChannels, 0, n);
        if (! source.read (piece, position))
            return false;
        juce::AudioBuffer<float> whole (buffer.getArrayOfWritePointers(), numChannels + keyChannels, 0, n);

        RenderStats::Point point { 0.0f, 0.0f, 0.0f, 0.0f };
        if (keyChannels > 0)
        {
            juce::AudioBuffer<float> key (buffer.getArrayOfWritePointers() + numChannels, keyChannels, 0, n);
            // The key's reason is copied into source.problem, so the caller finds any read failure
            // in one place.
            if (! options.key->read (key, position))
                return (source.problem = options.key->problem), false;
            double ignored = 0.0;
            addLevels (key, 0, n, point.keyPeak, ignored);
        }
        // Past the source's end the samples are the flushed tail and are not counted as input. For
        // example, length 1000, block 512: the pass at 512 counts 488.
        const int realInput = (int) std::clamp<juce::int64> (length - position, 0, n);
        addLevels (piece, 0, realInput, point.inputPeak, stats.inputSumSquares);
        inputLoudness.add (piece, 0, realInput);
        stats.inputSamples += realInput;

        // The block goes to the processor in parts that start where automation sets a value,
        // so each change lands on its exact sample; without automation it is one part.
        for (int done = 0; done < n;)
        {
            const auto at = position + done;
            // Applies every change due at or before this sample, including several at the same
            // sample, before any of it is processed.
            while (automation.nextChange() <= at)
                automation.applyDue (automation.nextChange());

            // The part stops at the next change, which is then applied at the start of the
            // following part; it never runs past the block.
            const int part = (int) std::min<juce::int64> (n - done, automation.nextChange() - at);
            juce::AudioBuffer<float> samples (whole.getArrayOfWritePointers(), numChannels + keyChannels, done, part);
            processor.processBlock (samples, midi);
            done += part;

            // as the engine published them for the part: the deepest of its samples
            const float vca = processor.vcaReduction.deepest.load(), fet = processor.fetReduction.deepest.load();
            point.vcaReduction = juce::jmin (point.vcaReduction, vca);
            point.fetReduction = juce::jmin (point.fetReduction, fet);
            // The total is the sum of each part's two deepest values, which may come from
            // different samples within that part.
            stats.deepestTotalReduction = juce::jmin (stats.deepestTotalReduction, vca + fet);
        }
        stats.deepestVcaReduction = juce::jmin (stats.deepestVcaReduction, point.vcaReduction);
        stats.deepestFetReduction = juce::jmin (stats.deepestFetReduction, point.fetReduction);

        // Dropping carries across blocks: a latency longer than one block drops whole blocks, with
        // keep 0 and nothing written.
        const int drop = (int) std::min<juce::int64> (n, toSkip - skipped);
        skipped += drop;
        const int keep = n - drop;

        if (keep > 0)
        {
            // kept starts after the dropped samples of piece, whose channels now hold the
            // processed output.
            juce::AudioBuffer<float> kept (piece.getArrayOfWritePointers(), numChannels, drop, keep);
            addLevels (kept, 0, keep, point.outputPeak, stats.outputSumSquares);
            outputLoudness.add (kept, 0, keep);
            stats.outputSamples += keep;

            if (! sink.write (kept, keep))
                return false;
        }

        stats.inputPeak = juce::jmax (stats.inputPeak, point.inputPeak);
        stats.outputPeak = juce::jmax (stats.outputPeak, point.outputPeak);
        if (options.keepTrace)
            stats.trace.push_back (point);

        if (options.progress)
            options.progress ((double) (position + n) / (double) std::max<juce::int64> (1, total));
    }

    stats.inputLoudness = inputLoudness.result();
    stats.outputLoudness = outputLoudness.result();
    processor.releaseResources();
    return true;
}
