#pragma once

#include "Automation.h"
#include "Loudness.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

class GuipluginAudioProcessor;
struct SampleSource;

/** What one render measured: levels, loudness, the two compressors' gain reductions and the
    latency handled. */
struct RenderStats
{
    float inputPeak = 0.0f, outputPeak = 0.0f; // sample peaks
    Loudness inputLoudness, outputLoudness;
    double inputSumSquares = 0.0, outputSumSquares = 0.0;
    juce::int64 inputSamples = 0, outputSamples = 0; // per channel
    // The deepest gain reduction of any sample, dB (0 or below): the VCA's (Pop), the FET's
    // (Crush), and both together (the deepest sum of the two's deepest within one block).
    float deepestVcaReduction = 0.0f, deepestFetReduction = 0.0f, deepestTotalReduction = 0.0f;
    int latencySamples = 0;
    bool latencyCompensated = true;

    /** One entry per host block, for the plot; the reductions are the block's deepest. */
    struct Point
    {
        float inputPeak, outputPeak, vcaReduction, fetReduction;
        float keyPeak = 0.0f; // the side-chain key's, when there is one
        // With a loudness target, of the file written: the block's true peak, the short-term
        // loudness (LUFS, the 3 s up to the block's end) and the limiter's deepest gain (dB).
        float outputTruePeak = 0.0f, shortTermLoudness = -HUGE_VALF, limiterReduction = 0.0f;
        float totalReduction() const noexcept { return vcaReduction + fetReduction; }
    };
    std::vector<Point> trace;
    bool keyed = false; // a side-chain key drove the compressors
    int traceBlockSize = 512;

    /** The gain after the plug-in that matched a loudness target: what the target asked for, and
        what was applied (less when the true-peak ceiling held it back; more when the limiter
        after it took the peaks down). */
    struct LoudnessMatch
    {
        bool applied = false;
        double target = 0.0, ceiling = 0.0; // LUFS, dBTP
        double wantedGainDb = 0.0, gainDb = 0.0;
        bool limitedByCeiling = false;   // the gain was held back (--no-limiter)
        bool silent = false;             // no loudness to match: no gain
        bool limited = false;            // the true-peak limiter ran
        double deepestLimitDb = 0.0;     // the limiter's deepest gain reduction (0 or below)
        double secondsBeyondOneDb = 0.0; // how long it took more than 1 dB off
        int passes = 0;                  // passes over the plug-in's output to find the gain
    } loudnessMatch;

    float inputRms() const;
    float outputRms() const;
};

struct RenderOptions
{
    int blockSize = 512;
    bool compensateLatency = true;
    bool keepTrace = true; // one point per block, for the plot; off keeps memory flat with length
    std::function<void (double fraction)> progress;
    /** Parameter changes at exact samples of the input; the blocks are split there. */
    std::vector<AutomationPoint> automation;
    /** With a target, the file written gets a final gain that brings its integrated loudness
        to `targetLoudness` LUFS, less if its true peak would then exceed `truePeakCeiling`
        dBTP (see renderToFile). */
    double targetLoudness = std::numeric_limits<double>::quiet_NaN();
    double truePeakCeiling = -1.0;
    /** When the gain would break the ceiling: a true-peak limiter after it (the target is met),
        or, without, the gain held back (the output stays quieter). */
    bool limiter = true;
    /** A side-chain key of one or two channels at the input's rate, read beside the input
        (silence past its end); the compressors detect on it. */
    SampleSource* key = nullptr;
    int keyChannels = 0;
    bool hasLoudnessTarget() const { return std::isfinite (targetLoudness); }
};

/** Where the samples come from and go to; lets the renderer stream files of any length. */
struct SampleSource
{
    virtual ~SampleSource() = default;
    virtual juce::int64 length() const = 0;
    /** Fills `buffer` (already sized) from `position`; zeros past the end. False when the
        samples cannot be read, with the reason in `problem`. */
    virtual bool read (juce::AudioBuffer<float>& buffer, juce::int64 position) = 0;
    juce::String problem;
};

struct SampleSink
{
    virtual ~SampleSink() = default;
    /** False when the samples cannot be written, with the reason in `problem` if known. */
    virtual bool write (const juce::AudioBuffer<float>& buffer, int numSamples) = 0;
    juce::String problem;
};

/** Runs the processor over the whole source in host-sized blocks at `sampleRate`. With
    latency compensation the output is aligned with the input and exactly as long: the
    first `latency` samples (the oversampling delay to the nearest sample; none with the
    power switch on, which passes the input undelayed) are dropped and the tail is flushed
    with silence. The processor must already carry its parameter settings; its buses are set
    to the source's channels. */
bool renderOffline (GuipluginAudioProcessor& processor, SampleSource& source, SampleSink& sink,
                    int numChannels, double sampleRate, const RenderOptions& options, RenderStats& stats);

/** A source over a buffer in memory. */
struct BufferSource : SampleSource
{
    explicit BufferSource (const juce::AudioBuffer<float>& b) : data (b) {}
    juce::int64 length() const override { return data.getNumSamples(); }
    bool read (juce::AudioBuffer<float>& buffer, juce::int64 position) override;
    const juce::AudioBuffer<float>& data;
};
