// The engine's oversampler against juce::dsp::Oversampling with the same design, which it
// reproduces: same latency, same samples up and down.
#include "engine/HalfBandOversampler.h"

#include <Ostra/VectorMath.h>

#include <gtest/gtest.h>

#include <random>

// For 0 to 3 stages (factors 1 to 8), mono and stereo, and each instruction set, the output must
// equal JUCE's samples exactly. ASSERT_EQ compares floats bit for bit, so any change in the order
// of the loops' arithmetic fails here.
TEST (HalfBandOversampler, ReproducesJuceOversamplingSampleForSample)
{
    using JuceOversampling = juce::dsp::Oversampling<float>;

    // Both copies of the loops: the baseline and, where the processor has it, AVX2.
#if OSTRA_AVX2_DISPATCH
    const bool copies[] = { false, Ostra::VectorMath::processorHasAvx2() };
#else
    // Without the AVX2 dispatch only the baseline loops exist to compare. With it, a processor
    // lacking AVX2 runs the baseline twice.
    const bool copies[] = { false };
#endif

    for (bool avx2 : copies)
        for (int channels : { 2, 1 })
            for (int stages = 0; stages <= 3; ++stages)
            {
                SCOPED_TRACE (juce::String (channels) + " channels, " + juce::String (stages) + " stages, AVX2 " + juce::String ((int) avx2));
                // The reference uses polyphase IIR half-bands at maximum quality, without rounding
                // the latency to whole samples. The oversampler takes only channels and stages, so
                // its fixed design must be this one.
                JuceOversampling reference (static_cast<size_t> (channels), static_cast<size_t> (stages),
                                            JuceOversampling::filterHalfBandPolyphaseIIR, true, false);
                HalfBandOversampler oversampler (channels, stages);
                reference.initProcessing (512);
                oversampler.initProcessing (512);
                // The instruction set is chosen after initProcessing, so preparing does not decide
                // which copy of the loops runs.
                oversampler.useInstructionSet (avx2 ? Ostra::VectorMath::InstructionSet::avx2 : Ostra::VectorMath::InstructionSet::baseline);
                ASSERT_EQ (oversampler.getLatencyInSamples(), reference.getLatencyInSamples());
                ASSERT_EQ (oversampler.getOversamplingFactor(), reference.getOversamplingFactor());

                // Each configuration gets its own seeded generator. It advances across all 12
                // blocks, so filter states carry real history from block to block.
                std::mt19937 rng (4);
                std::normal_distribution<float> noise (0.0f, 0.4f);

                for (int block = 0; block < 12; ++block)
                {
                    // Blocks 2, 5, 8 and 11 have 97 samples, an odd count below the 512 prepared.
                    // The others fill the whole prepared size.
                    const int n = block % 3 == 2 ? 97 : 512;
                    juce::AudioBuffer<float> input (channels, n), expected (channels, n), output (channels, n);
                    for (int ch = 0; ch < channels; ++ch)
                        for (int i = 0; i < n; ++i)
                            input.setSample (ch, i, block == 6 ? 0.0f : noise (rng)); // a silent block reaches the snapped states
                    expected.makeCopyOf (input);
                    output.makeCopyOf (input);

                    juce::dsp::AudioBlock<float> expectedBlock (expected), outputBlock (output);
                    auto up = reference.processSamplesUp (expectedBlock);
                    auto ours = oversampler.processSamplesUp (outputBlock);
                    // With 0 stages the up block has n samples; with 3 stages it has 8n.
                    ASSERT_EQ (ours.getNumSamples(), up.getNumSamples());

                    for (size_t ch = 0; ch < static_cast<size_t> (channels); ++ch)
                        for (size_t i = 0; i < up.getNumSamples(); ++i)
                        {
                            ASSERT_EQ (ours.getSample ((int) ch, (int) i), up.getSample ((int) ch, (int) i)) << "up, block " << block << ", channel " << ch << ", sample " << i;
                            // Something between up and down, different per sample, as the strip is.
                            const float g = 1.0f + 0.001f * static_cast<float> (i % 7);
                            // Both sides get the same gain, so they stay equal and any difference
                            // after down comes from the downsampler alone.
                            up.setSample ((int) ch, (int) i, up.getSample ((int) ch, (int) i) * g);
                            ours.setSample ((int) ch, (int) i, ours.getSample ((int) ch, (int) i) * g);
                        }

                    // Down writes into the blocks passed to up, so expected and output now hold
                    // the round trip at the host rate.
                    reference.processSamplesDown (expectedBlock);
                    oversampler.processSamplesDown (outputBlock);

                    for (int ch = 0; ch < channels; ++ch)
                        for (int i = 0; i < n; ++i)
                            ASSERT_EQ (output.getSample (ch, i), expected.getSample (ch, i)) << "down, block " << block << ", channel " << ch << ", sample " << i;
                }
            }
}

// The plain per-channel loops (what the lanes compute) against JUCE, one 2x stage.
TEST (HalfBandOversampler, PlainLoopsAreJucesStage)
{
    // One 2x stage with the same choices as above. That stage's filters are what processUpPlain
    // and processDownPlain must reproduce.
    juce::dsp::Oversampling<float> reference (1, 1, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false);
    reference.initProcessing (256);

    // These two argument pairs must yield the up and down coefficients JUCE designs for its single
    // stage. Each state vector is sized to its coefficient count and starts at zero, as a freshly
    // prepared reference does.
    const auto up = HalfBandOversampler::designCoefficients (0.05f, -90.0f);
    const auto down = HalfBandOversampler::designCoefficients (0.06f, -75.0f);
    std::vector<float> upState (up.size()), downState (down.size());
    // The down path's extra state carried between calls, starting at 0 like the reference's.
    float delay = 0.0f;

    std::mt19937 rng (8);
    std::normal_distribution<float> noise (0.0f, 0.4f);
    juce::AudioBuffer<float> input (1, 256), expected (1, 256);
    for (int i = 0; i < 256; ++i)
        input.setSample (0, i, noise (rng));
    expected.makeCopyOf (input);

    juce::dsp::AudioBlock<float> block (expected);
    auto upBlock = reference.processSamplesUp (block);
    std::vector<float> plainUp (512), plainDown (256);
    // 256 samples in give 512 out, two per input sample.
    HalfBandOversampler::processUpPlain (up, upState.data(), input.getReadPointer (0), plainUp.data(), 256);
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ (plainUp[(size_t) i], upBlock.getSample (0, i)) << i;

    reference.processSamplesDown (block);
    // The plain down path is fed the unscaled upsampled signal, as the reference's own up block is
    // unscaled here.
    HalfBandOversampler::processDownPlain (down, downState.data(), delay, plainUp.data(), plainDown.data(), 256);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ (plainDown[(size_t) i], expected.getSample (0, i)) << i;
}

// phaseDelayInSamples takes a frequency in cycles per host sample and returns the round trip's
// delay at that frequency, in host samples.
TEST (HalfBandOversampler, WorksOutThePhaseDelayItPlays)
{
    // A sine up and down at each stage count: the delay of its phase against the input's, from
    // 40 whole cycles once the filters have settled, against the figure worked out from the
    // coefficients; near 0 Hz that figure is JUCE's latency.
    constexpr int n = 4096, from = 2048;
    for (int stages = 1; stages <= 3; ++stages)
        for (double frequency : { 40.0 / 2048.0, 200.0 / 2048.0, 800.0 / 2048.0 }) // 0.94, 4.7 and 18.8 kHz at 48 kHz
        {
            SCOPED_TRACE (juce::String (stages) + " stages, " + juce::String (frequency));
            HalfBandOversampler oversampler (1, stages);
            oversampler.initProcessing (n);
            // Near 0 Hz the delay worked out from the coefficients must match the reported latency
            // within a thousandth of a sample.
            EXPECT_NEAR (oversampler.phaseDelayInSamples (1.0e-5), oversampler.getLatencyInSamples(), 1.0e-3);

            const double omega = juce::MathConstants<double>::twoPi * frequency;
            juce::AudioBuffer<float> b (1, n);
            for (int i = 0; i < n; ++i)
                b.setSample (0, i, static_cast<float> (0.5 * std::sin (omega * i)));
            juce::dsp::AudioBlock<float> block (b);
            oversampler.processSamplesUp (block);
            oversampler.processSamplesDown (block);

            // If the output is A sin(ω(i − d)), the sine sum is N·A/2·cos ωd and the cosine sum is
            // −N·A/2·sin ωd. So atan2(−quadrature, inPhase) is ωd, known only to within one cycle.
            double inPhase = 0.0, quadrature = 0.0;
            for (int i = from; i < n; ++i)
            {
                inPhase += b.getSample (0, i) * std::sin (omega * i);
                quadrature += b.getSample (0, i) * std::cos (omega * i);
            }
            double delay = std::atan2 (-quadrature, inPhase) / omega;
            const double cycle = juce::MathConstants<double>::twoPi / omega;
            const double expected = oversampler.phaseDelayInSamples (frequency);
            // atan2 returns ωd in (−π, π], so d is off by whole cycles. Adding the whole number of
            // cycles nearest to expected − delay brings it onto the same cycle as the figure
            // worked out. For 800/2048 one cycle is 2.56 samples.
            delay += cycle * std::round ((expected - delay) / cycle); // whole cycles the phase cannot tell
            EXPECT_NEAR (delay, expected, 0.01);
        }
}
