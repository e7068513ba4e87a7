// The side-chain key: off or unconnected, the processor sounds as it always did and the
// compressors detect on the programme; on, they detect on the key alone.
#include "engine/EngineFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;
constexpr int blocks = 120;                 // 1.28 s
constexpr int burstFrom = 40, burstTo = 50; // blocks of a loud key: 0.43 s to 0.53 s

enum class Key
{
    off,         // the bus as hosts find it
    unconnected, // on, but its ports are not connected (what the LV2 wrapper reports)
    silent,
    burst,
    monoBurst
};

struct Rendered
{
    juce::AudioBuffer<float> output { 2, blocks* block };
    float deepestBefore = 0.0f, deepestDuring = 0.0f; // total reduction, dB
    float atEnd = 0.0f;                               // 0.75 s after the burst
    bool keyDrove = false;
};

/** A bass line's steady tone at -6 dBFS through Pop at 20 (threshold -20 dB), with the key. */
Rendered render (Key key)
{
    ProcessorUnderTest p (2, rate, block);
    p.set (Params::pop, 20.0f);
    auto& processor = p.processor;

    const int keyChannels = key == Key::monoBurst ? 1 : key == Key::off ? 0
                                                                        : 2;
    if (keyChannels > 0)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (juce::AudioChannelSet::stereo());
        layout.inputBuses.add (keyChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo());
        layout.outputBuses.add (juce::AudioChannelSet::stereo());
        EXPECT_TRUE (processor.setBusesLayout (layout));
        processor.prepareToPlay (rate, block);
    }
    processor.keyConnected.store (key != Key::unconnected);

    Rendered run;
    juce::AudioBuffer<float> buffer (2 + keyChannels, block);
    juce::MidiBuffer midi;
    for (int b = 0; b < blocks; ++b)
    {
        for (int i = 0; i < block; ++i)
        {
            const double t = (double) (b * block + i) / rate;
            const bool loud = key != Key::silent && b >= burstFrom && b < burstTo;
            const auto programme = (float) (0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * 110.0 * t));
            const auto kick = loud ? (float) (0.9 * std::sin (2.0 * juce::MathConstants<double>::pi * 60.0 * t)) : 0.0f;
            for (int ch = 0; ch < 2; ++ch)
                buffer.setSample (ch, i, programme);
            for (int ch = 2; ch < 2 + keyChannels; ++ch)
                buffer.setSample (ch, i, kick);
        }

        processor.processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            run.output.copyFrom (ch, b * block, buffer, ch, 0, block);

        const float reduction = processor.vcaReduction.deepest.load() + processor.fetReduction.deepest.load();
        // Before the burst, the first 0.2 s let the settings' glides settle.
        if (b >= 20 && b < burstFrom)
            run.deepestBefore = juce::jmin (run.deepestBefore, reduction);
        if (b >= burstFrom && b < burstTo)
            run.deepestDuring = juce::jmin (run.deepestDuring, reduction);
        run.atEnd = processor.vcaReduction.current.load() + processor.fetReduction.current.load();
        run.keyDrove = run.keyDrove || processor.keyDriving.load();
    }
    return run;
}

bool sameSamples (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int ch = 0; ch < 2; ++ch)
        if (std::memcmp (a.getReadPointer (ch), b.getReadPointer (ch), sizeof (float) * (size_t) a.getNumSamples()) != 0)
            return false;
    return true;
}
} // namespace

TEST (SideChainKey, CompressorsFollowTheKeyOnlyWhileItIsOnAndConnected)
{
    const Rendered off = render (Key::off);
    // The programme alone: about 10 dB of reduction all along.
    EXPECT_LT (off.deepestBefore, -6.0f);
    EXPECT_LT (off.atEnd, -6.0f);
    EXPECT_FALSE (off.keyDrove);

    struct Case
    {
        Key key;
        const char* name;
        bool sameAsOff, drives;
        float before, during; // total reduction: -1 shallower than 1 dB, -6 deeper than 6 dB
    };
    const Case cases[] = {
        { Key::unconnected, "unconnected", true, false, -6.0f, -6.0f },
        { Key::silent, "silent key", false, true, -1.0f, -1.0f },
        { Key::burst, "stereo burst", false, true, -1.0f, -6.0f },
        { Key::monoBurst, "mono burst", false, true, -1.0f, -6.0f },
    };

    const Rendered stereoBurst = render (Key::burst);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const Rendered run = render (c.key);
        EXPECT_EQ (sameSamples (run.output, off.output), c.sameAsOff);
        EXPECT_EQ (run.keyDrove, c.drives);

        const auto check = [] (float deepest, float expected) {
            if (expected > -6.0f)
            {
                EXPECT_GT (deepest, expected);
            }
            else
            {
                EXPECT_LT (deepest, expected);
            }
        };
        check (run.deepestBefore, c.before);
        check (run.deepestDuring, c.during);
    }

    // A mono key is the stereo key's two equal channels, bit for bit.
    EXPECT_TRUE (sameSamples (render (Key::monoBurst).output, stereoBurst.output));
    // The ducking lets go once the kick has stopped.
    EXPECT_GT (stereoBurst.atEnd, -1.0f);
}

namespace
{
/** A 100 Hz tone at -12 dBFS through Pop 30 and Crush 8, after half a second of silence. */
juce::AudioBuffer<float> afterSilence (GuipluginAudioProcessor& processor)
{
    const int silent = static_cast<int> (0.5 * rate) / block * block, toned = silent;
    juce::AudioBuffer<float> out (2, silent + toned);
    juce::AudioBuffer<float> buffer (processor.getTotalNumInputChannels(), block);
    juce::MidiBuffer midi;
    for (int start = 0; start < out.getNumSamples(); start += block)
    {
        buffer.clear();
        for (int i = 0; i < block; ++i)
            for (int ch = 0; ch < 2 && start + i >= silent; ++ch)
                buffer.setSample (ch, i, 0.25f * (float) std::sin (juce::MathConstants<double>::twoPi * 100.0 * (start + i) / rate));
        processor.processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            out.copyFrom (ch, start, buffer, ch, 0, block);
    }
    return out;
}

juce::AudioProcessor::BusesLayout layoutWithKey (const juce::AudioChannelSet& key)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::stereo());
    layout.inputBuses.add (key);
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    return layout;
}
} // namespace

TEST (SideChainKey, KeyTurnedOffAndPreparedAgainSoundsAsAFreshInstance)
{
    ProcessorUnderTest fresh (2, rate, block);
    ProcessorUnderTest used (2, rate, block);
    for (auto* p : { &fresh, &used })
    {
        p->set (Params::pop, 30.0f);
        p->set (Params::crush, 8.0f);
    }

    // Keyed by loud noise while the tone plays, as a host with its key bus on.
    auto& processor = used.processor;
    ASSERT_TRUE (processor.setBusesLayout (layoutWithKey (juce::AudioChannelSet::stereo())));
    processor.prepareToPlay (rate, block);
    juce::AudioBuffer<float> keyed (4, block);
    juce::MidiBuffer midi;
    juce::Random random (7);
    for (int b = 0; b < blocks; ++b)
    {
        for (int i = 0; i < block; ++i)
        {
            const float tone = 0.25f * (float) std::sin (juce::MathConstants<double>::twoPi * 100.0 * (b * block + i) / rate);
            keyed.setSample (0, i, tone);
            keyed.setSample (1, i, tone);
            keyed.setSample (2, i, random.nextFloat() * 1.6f - 0.8f);
            keyed.setSample (3, i, random.nextFloat() * 1.6f - 0.8f);
        }
        processor.processBlock (keyed, midi);
    }

    // The host turns the key off again between a release and the next prepare.
    processor.releaseResources();
    ASSERT_TRUE (processor.setBusesLayout (layoutWithKey (juce::AudioChannelSet::disabled())));
    processor.prepareToPlay (rate, block);

    const auto expected = afterSilence (fresh.processor);
    const auto actual = afterSilence (processor);
    float worst = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < expected.getNumSamples(); ++i)
            worst = juce::jmax (worst, std::abs (expected.getSample (ch, i) - actual.getSample (ch, i)));
    EXPECT_LE (worst, 1e-6f);
}
