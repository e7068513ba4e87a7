#pragma once

#include "support/OutputHighPass.h"
#include "support/ProcessorFixture.h"
#include "engine/Engine.h"
#include "state/EngineSettingsReader.h"
#include "state/KnobRanges.h"
#include "state/ParameterTable.h"

#include <cmath>
#include <random>
#include <vector>

/** A processor prepared like a host would (writing no preset folder), plus helpers to push
    signals through it: for what the processor adds to the engine (power, the host's bypass,
    latency reports, published meters, channel layouts). */
class ProcessorUnderTest
{
public:
    /** `oversampling` is the "os" choice the processor is prepared with. A processor with
        the user's preset folder (which an editor needs) writes it, as the plug-in does. */
    explicit ProcessorUnderTest (int channels = 2, double rate = 48000.0, int block = 512, int oversampling = 0,
                                 GuipluginAudioProcessor::Presets presets = GuipluginAudioProcessor::Presets::none)
        : processor (presets), sampleRate (rate), blockSize (block)
    {
        const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (set);
        layout.inputBuses.add (juce::AudioChannelSet::disabled()); // no side-chain key
        layout.outputBuses.add (set);
        processor.setBusesLayout (layout);
        testutil::setReal (processor, Params::oversampling, static_cast<float> (oversampling));
        processor.setRateAndBufferSizeDetails (rate, block);
        processor.prepareToPlay (rate, block);
    }

    void set (const juce::String& id, float value) { testutil::setReal (processor, id, value); }

    /** Processes the buffer in place, in host blocks of at most `block` samples. */
    void process (juce::AudioBuffer<float>& buffer, int block = 0)
    {
        block = block > 0 ? block : blockSize;
        juce::MidiBuffer midi;

        for (int start = 0; start < buffer.getNumSamples(); start += block)
        {
            const int n = juce::jmin (block, buffer.getNumSamples() - start);
            juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, n);
            processor.processBlock (piece, midi);
        }
    }

    /** Runs silence long enough for every gain ramp and glide to settle. */
    void settle (int samples = 8192)
    {
        juce::AudioBuffer<float> silence (processor.getTotalNumOutputChannels(), samples);
        silence.clear();
        process (silence);
    }

    GuipluginAudioProcessor processor;
    double sampleRate;
    int blockSize;
};

/** The engine on its own, prepared as the processor prepares it and driven by parameter IDs
    with the values a host's parameter would hold (snapped to the knob's steps). */
class EngineUnderTest
{
public:
    explicit EngineUnderTest (int channels = 2, double rate = 48000.0, int block = 512, int oversampling = 0,
                              Engine::InstructionSet instructionSet = Ostra::VectorMath::bestInstructionSet())
        : sampleRate (rate), blockSize (block), numChannels (channels)
    {
        engine.prepare (rate, block, channels, oversampling, instructionSet);
    }

    void set (const juce::String& id, float value)
    {
        if (id == Params::oversampling)
        {
            if (juce::roundToInt (value) != engine.oversamplingChoice())
                engine.chooseOversampling (juce::roundToInt (value));
            return;
        }

        EngineSettingsReader::apply (settings, id, id == Params::h1h2 ? value : valueAsHeld (id, value));
    }

    /** Processes the buffer in place, in blocks of at most `block` samples. */
    void process (juce::AudioBuffer<float>& buffer, int block = 0)
    {
        block = block > 0 ? block : blockSize;
        juce::ScopedNoDenormals noDenormals;

        for (int start = 0; start < buffer.getNumSamples(); start += block)
        {
            const int n = juce::jmin (block, buffer.getNumSamples() - start);
            juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, n);
            engine.process (piece, settings);
        }
    }

    /** Runs silence long enough for every gain ramp and glide to settle. */
    void settle (int samples = 8192)
    {
        juce::AudioBuffer<float> silence (numChannels, samples);
        silence.clear();
        process (silence);
    }

    Engine engine;
    EngineSettings settings;
    double sampleRate;
    int blockSize;
    int numChannels;
};

inline juce::AudioBuffer<float> noise (int channels, int samples, float level = 0.25f, unsigned seed = 7)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-level, level);
    juce::AudioBuffer<float> b (channels, samples);

    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < samples; ++i)
            b.setSample (ch, i, dist (rng));

    return b;
}

inline juce::AudioBuffer<float> sine (int channels, int samples, double frequency, double rate,
                                      float level = 0.5f, bool sideOnly = false)
{
    juce::AudioBuffer<float> b (channels, samples);

    for (int i = 0; i < samples; ++i)
    {
        const auto v = level * static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * frequency * i / rate));
        for (int ch = 0; ch < channels; ++ch)
            b.setSample (ch, i, sideOnly && ch == 1 ? -v : v);
    }

    return b;
}

inline float maxDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int from = 0)
{
    float worst = 0.0f;

    for (int ch = 0; ch < juce::jmin (a.getNumChannels(), b.getNumChannels()); ++ch)
        for (int i = from; i < juce::jmin (a.getNumSamples(), b.getNumSamples()); ++i)
            worst = juce::jmax (worst, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));

    return worst;
}

inline float peak (const juce::AudioBuffer<float>& b, int channel, int from, int to)
{
    float p = 0.0f;
    for (int i = from; i < to; ++i)
        p = juce::jmax (p, std::abs (b.getSample (channel, i)));
    return p;
}
