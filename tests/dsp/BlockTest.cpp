// The block calls against the per-sample calls they stand for, and the vector
// approximations they use against the library functions.
#include "TestSupport.h"

#include <Ostra/VectorMath.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace OstraTest;
using Ostra::VectorMath::InstructionSet;

namespace
{

constexpr float kRate = 384000.0f; // the plug-in's 8x rate at 48 kHz

// Block lengths that cross the internal chunk size in every way, with empty blocks.
const int blockLengths[] = { 1, 63, 64, 65, 0, 200, 7, 1000, 128, 3 };

// Settings applied before each block (numbered from 0) to both models alike.
template <typename Model>
struct Scenario
{
    std::string name;
    std::function<void (Model&, int block)> configure;
    bool useSideChain = false;
};

struct Difference
{
    double output = 0.0, gainReduction = 0.0, peak = 0.0;
    double deepest = 0.0; // of each block's deepest gain reduction, as taken from the models
};

// Runs the programme through one model sample by sample and through another in
// blocks, with the same settings at every block boundary; returns the largest
// differences of the outputs, of the gain reduction after each block and of the
// deepest gain reduction within each block.
template <typename Model>
Difference compareBlocksWithSamples (const Scenario<Model>& scenario, bool mono)
{
    using T = SampleOf<Model>;
    const auto signal = burstMix (60000, kRate, 3.0);
    const auto sideChainSignal = burstMix (60000 + 1234, kRate, 2.0);

    Model perSample, perBlock;
    for (auto* model : { &perSample, &perBlock })
        model->init (kRate);

    std::vector<T> left (signal.left.begin(), signal.left.end()), right (signal.right.begin(), signal.right.end());
    std::vector<T> sideChain (sideChainSignal.left.begin() + 1234, sideChainSignal.left.end());
    auto blockLeft = left, blockRight = right;

    Difference d;
    std::size_t start = 0;
    for (int block = 0; start < left.size(); ++block)
    {
        const auto n = std::min<std::size_t> (std::size_t (blockLengths[std::size_t (block) % std::size (blockLengths)]), left.size() - start);
        scenario.configure (perSample, block);
        scenario.configure (perBlock, block);

        T deepest = T (0);
        for (std::size_t i = start; i < start + n; ++i)
        {
            const T sc = scenario.useSideChain ? sideChain[i] : T (0);
            if (mono)
                perSample.processMono (left[i], sc);
            else
                perSample.processStereo (left[i], right[i], sc);
            deepest = std::min (deepest, perSample.getGainReduction());
        }

        const T* sc = scenario.useSideChain ? sideChain.data() + start : nullptr;
        if (mono)
            perBlock.processMonoBlock (blockLeft.data() + start, sc, int (n));
        else
            perBlock.processStereoBlock (blockLeft.data() + start, blockRight.data() + start, sc, int (n));

        d.gainReduction = std::max (d.gainReduction, std::abs (double (perSample.getGainReduction()) - double (perBlock.getGainReduction())));
        for (auto* model : { &perSample, &perBlock })
            d.deepest = std::max (d.deepest, std::abs (double (deepest) - double (model->takeDeepestGainReduction())));
        start += n;
    }

    for (std::size_t i = 0; i < left.size(); ++i)
    {
        d.output = std::max (d.output, std::abs (double (left[i]) - double (blockLeft[i])));
        d.peak = std::max (d.peak, std::abs (double (left[i])));
        if (! mono)
        {
            d.output = std::max (d.output, std::abs (double (right[i]) - double (blockRight[i])));
            d.peak = std::max (d.peak, std::abs (double (right[i])));
        }
    }
    return d;
}

template <typename T>
std::vector<Scenario<Fet<T>>> fetScenarios()
{
    using M = Fet<T>;
    const auto sideChain = [] (M& m, int) {
        configureAsStrip (m);
        m.setSideChain (true);
    };
    return {
        { "strip, Crush moving", [] (M& m, int block) {
             configureAsStrip (m);
             m.setInput (T (block % 4 == 0 ? 9 : -1));
         } },
        { "timed ballistics, no drive", [] (M& m, int) {
             m.setRatio (M::Ratio8);
             m.setAttack (M::Attack150us);
             m.setRelease (M::Release400ms);
             m.setInput (T (4));
             m.setOutput (T (-3));
         } },
        { "drive switched on and off", [] (M& m, int block) {
             configureAsStrip (m);
             m.setRatio (block % 6 < 3 ? M::Ratio16Drive : M::Ratio4);
         } },
        { "side chain", sideChain, true },
    };
}

template <typename T>
std::vector<Scenario<Vca<T>>> vcaScenarios()
{
    using M = Vca<T>;
    const auto sideChain = [] (M& m, int) {
        configureAsStrip (m);
        m.setSideChain (true);
    };
    return {
        { "strip, Pop moving", [] (M& m, int block) {
             configureAsStrip (m);
             m.setThreshold (T (block % 5 == 0 ? -30 : -8));
         } },
        { "fixed release, hard knee", [] (M& m, int) {
             m.setRatio (M::Ratio2);
             m.setAttack (M::Attack1ms);
             m.setRelease (M::Release300ms);
             m.setThreshold (T (-20));
             m.setMakeUp (T (3));
         } },
        { "automatic release switched on and off", [] (M& m, int block) {
             configureAsStrip (m);
             m.setRelease (block % 4 < 2 ? M::ReleaseAuto : M::Release600ms);
         } },
        { "high-pass on", [] (M& m, int) {
             configureAsStrip (m);
             m.setHpfFrequency (M::Hpf60Hz);
         } },
        { "side chain", sideChain, true },
    };
}

template <typename Model>
void expectBlocksMatchSamples (const std::vector<Scenario<Model>>& scenarios, double outputTolerance, double reductionToleranceDb)
{
    for (const auto& scenario : scenarios)
        for (bool mono : { false, true })
        {
            SCOPED_TRACE (scenario.name + (mono ? ", mono" : ", stereo"));
            const auto d = compareBlocksWithSamples (scenario, mono);
            ASSERT_GT (d.peak, 0.1);
            EXPECT_LE (d.output, outputTolerance * d.peak);
            EXPECT_LE (d.gainReduction, reductionToleranceDb);
            EXPECT_LE (d.deepest, reductionToleranceDb);
        }
}

// In double precision the block path uses the library functions and the same
// arithmetic in the same order: the results are those of the per-sample path.
// (The bound only leaves room for a compiler contracting a*b+c differently.)
TEST (BlockProcessing, DoubleBlocksMatchTheSamplePathExactly)
{
    expectBlocksMatchSamples (fetScenarios<double>(), 1e-13, 1e-11);
    expectBlocksMatchSamples (vcaScenarios<double>(), 1e-13, 1e-11);
}

// In single precision log10, exp and tanh are approximations within 3 ulp of
// the library's. The compressors neither amplify nor accumulate such errors
// (the dB envelopes are one-pole smoothers of unit gain), so the outputs stay
// within a few ulp of the per-sample path: measured up to 2.8e-7 of the peak
// and 1.9e-6 dB of gain reduction; the bounds leave room for other compilers.
TEST (BlockProcessing, FloatBlocksMatchTheSamplePathToFloatRounding)
{
    expectBlocksMatchSamples (fetScenarios<float>(), 1e-6, 1e-5);
    expectBlocksMatchSamples (vcaScenarios<float>(), 1e-6, 1e-5);
}

#if OSTRA_AVX2_DISPATCH
// The AVX2 copy of the float block code rounds every operation as the baseline copy does.
template <typename Model>
void expectBothCopiesAgree (const std::vector<Scenario<Model>>& scenarios)
{
    const auto signal = burstMix (20000, kRate, 3.0);
    for (const auto& scenario : scenarios)
    {
        SCOPED_TRACE (scenario.name);
        std::vector<float> outputs[2];
        for (bool avx2 : { false, true })
        {
            Model model;
            model.setInstructionSet (avx2 ? InstructionSet::avx2 : InstructionSet::baseline);
            ASSERT_EQ (model.getInstructionSet(), avx2 ? InstructionSet::avx2 : InstructionSet::baseline);
            model.init (kRate);
            std::vector<float> left (signal.left.begin(), signal.left.end()), right (signal.right.begin(), signal.right.end());
            const std::vector<float> sideChain (signal.right.begin(), signal.right.end());
            for (int start = 0, block = 0; start < int (left.size()); start += 700, ++block)
            {
                scenario.configure (model, block);
                const int n = std::min (700, int (left.size()) - start);
                model.processStereoBlock (left.data() + start, right.data() + start,
                                          scenario.useSideChain ? sideChain.data() + start : nullptr, n);
            }
            outputs[avx2] = left;
            outputs[avx2].insert (outputs[avx2].end(), right.begin(), right.end());
        }
        EXPECT_EQ (outputs[0], outputs[1]);
    }
}

TEST (BlockProcessing, Avx2AndBaselineCopiesGiveTheSameOutput)
{
    if (Ostra::VectorMath::bestInstructionSet() != InstructionSet::avx2)
        GTEST_SKIP() << "no AVX2 on this processor";
    expectBothCopiesAgree (fetScenarios<float>());
    expectBothCopiesAgree (vcaScenarios<float>());
}
#endif

// Each model starts on the best set this build and processor offer and falls back to the
// baseline when asked for AVX2 where it is not there; the double form keeps the choice too.
template <typename Model>
void expectInstructionSetChoice()
{
    const auto best = Ostra::VectorMath::bestInstructionSet();
    Model model;
    EXPECT_EQ (model.getInstructionSet(), best);
    model.setInstructionSet (InstructionSet::baseline);
    EXPECT_EQ (model.getInstructionSet(), InstructionSet::baseline);
    model.setInstructionSet (InstructionSet::avx2);
    EXPECT_EQ (model.getInstructionSet(), best);
    model.setInstructionSet (InstructionSet::baseline);
    model.reset();
    EXPECT_EQ (model.getInstructionSet(), InstructionSet::baseline) << "reset keeps the instruction set";
}

TEST (BlockProcessing, InstructionSetStartsAtTheBestAndFallsBackToBaseline)
{
    expectInstructionSetChoice<Fet<float>>();
    expectInstructionSetChoice<Vca<float>>();
    expectInstructionSetChoice<Fet<double>>();
    expectInstructionSetChoice<Vca<double>>();
#if OSTRA_AVX2_DISPATCH
    EXPECT_EQ (Ostra::VectorMath::bestInstructionSet() == InstructionSet::avx2, Ostra::VectorMath::processorHasAvx2());
#else
    EXPECT_EQ (Ostra::VectorMath::bestInstructionSet(), InstructionSet::baseline);
#endif
}

TEST (BlockProcessing, MonoBlockEqualsLeftOfEqualStereoBlock)
{
    const auto signal = burstMix (5000, kRate, 3.0);
    Vca<float> vcaMono, vcaStereo;
    Fet<float> fetMono, fetStereo;
    for (auto* m : { &vcaMono, &vcaStereo })
    {
        m->init (kRate);
        configureAsStrip (*m);
    }
    for (auto* m : { &fetMono, &fetStereo })
    {
        m->init (kRate);
        configureAsStrip (*m);
    }

    std::vector<float> mono (signal.left.begin(), signal.left.end()), left = mono, right = mono;
    vcaMono.processMonoBlock (mono.data(), nullptr, int (mono.size()));
    fetMono.processMonoBlock (mono.data(), nullptr, int (mono.size()));
    vcaStereo.processStereoBlock (left.data(), right.data(), nullptr, int (left.size()));
    fetStereo.processStereoBlock (left.data(), right.data(), nullptr, int (left.size()));

    EXPECT_EQ (mono, left);
    EXPECT_EQ (left, right);
    EXPECT_EQ (fetMono.getGainReduction(), fetStereo.getGainReduction());
}

struct ApproximationRow
{
    std::string name;
    float (*approximation) (float);
    double (*exact) (double);
    float low, high;
    bool logarithmic; // sample |x| log-uniformly between 10^low and 10^high, both signs
    int maxUlps;
};

int ulpDistance (float a, float b)
{
    if (a == b)
        return 0;
    const auto ia = Ostra::VectorMath::bitsOf (a), ib = Ostra::VectorMath::bitsOf (b);
    if ((ia < 0) != (ib < 0))
        return std::numeric_limits<int>::max();
    return std::abs (ia - ib);
}

// Measured against the correctly rounded result (the double library function
// rounded to float); the library's own float functions are within 1 ulp of it.
TEST (VectorMath, ApproximationsStayWithinAFewUlps)
{
    const ApproximationRow rows[] = {
        { "exp, gains", Ostra::VectorMath::exp, std::exp, -30.0f, 0.0f, false, 2 },
        { "exp, full range", Ostra::VectorMath::exp, std::exp, -87.0f, 88.0f, false, 2 },
        { "log10, levels", Ostra::VectorMath::log10, std::log10, -6.0f, 6.0f, true, 3 },
        { "log10, near 1", Ostra::VectorMath::log10, std::log10, 0.5f, 2.0f, false, 3 },
        { "tanh", Ostra::VectorMath::tanh, std::tanh, -8.0f, 2.0f, true, 3 },
        { "tanh, linear", Ostra::VectorMath::tanh, std::tanh, -12.0f, 12.0f, false, 3 },
        { "atan", Ostra::VectorMath::atan, std::atan, -8.0f, 8.0f, true, 3 },
        { "atan, linear", Ostra::VectorMath::atan, std::atan, -10.0f, 10.0f, false, 3 },
    };

    for (const auto& row : rows)
    {
        std::mt19937 rng (5);
        std::uniform_real_distribution<float> u (row.low, row.high);
        int worst = 0;
        float worstAt = 0.0f;
        for (int i = 0; i < 200000; ++i)
        {
            float x = u (rng);
            if (row.logarithmic)
                x = std::pow (10.0f, x) * (row.name.rfind ("log10", 0) == 0 || i % 2 == 0 ? 1.0f : -1.0f);
            const int distance = ulpDistance (row.approximation (x), float (row.exact (double (x))));
            if (distance > worst)
            {
                worst = distance;
                worstAt = x;
            }
        }
        EXPECT_LE (worst, row.maxUlps) << row.name << " at " << worstAt;
    }
}

TEST (VectorMath, ExactWhereTheLibraryIs)
{
    EXPECT_EQ (Ostra::VectorMath::exp (0.0f), 1.0f);
    EXPECT_EQ (Ostra::VectorMath::log10 (1.0f), 0.0f);
    EXPECT_EQ (Ostra::VectorMath::log10 (1000.0f), 3.0f);
    EXPECT_EQ (Ostra::VectorMath::tanh (0.0f), 0.0f);
    EXPECT_EQ (Ostra::VectorMath::tanh (30.0f), 1.0f);
    EXPECT_EQ (Ostra::VectorMath::tanh (-30.0f), -1.0f);
    EXPECT_EQ (Ostra::VectorMath::atan (0.0f), 0.0f);
    EXPECT_TRUE (std::signbit (Ostra::VectorMath::atan (-0.0f)));
    EXPECT_EQ (Ostra::VectorMath::select (true, 1.0f, 2.0f), 1.0f);
    EXPECT_EQ (Ostra::VectorMath::select (false, 1.0f, 2.0f), 2.0f);
}

TEST (VectorMath, NotANumberPassesThroughWithoutUndefinedConversions)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE (std::isnan (Ostra::VectorMath::exp (nan)));
    EXPECT_TRUE (std::isnan (Ostra::VectorMath::tanh (nan)));
    EXPECT_EQ (Ostra::VectorMath::exp (-std::numeric_limits<float>::infinity()), std::exp (-87.33654f));
}

} // namespace
