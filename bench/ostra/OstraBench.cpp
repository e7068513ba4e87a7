// Nanoseconds per stereo sample of each compressor model at 48 kHz x 8,
// configured every block as the plug-in's channel strip configures them.

#include <Ostra/Compressor/Fet.h>
#include <Ostra/Compressor/Vca.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <tuple>
#include <vector>

namespace
{

// The oversampled rate (384 kHz) at which every model is initialised and on which the Programme's
// time axis is built.
constexpr float kRate = 48000.0f * 8.0f;
constexpr int kBlock = 512 * 8; // one 512-sample host block, oversampled
constexpr int kBlocks = 32;     // ~0.34 s of programme, cycled
constexpr float kPop = 12.0f;   // VCA threshold -12 dB
constexpr float kCrush = 5.0f;  // FET input +4 dB

using Fet = Ostra::Compressor::Fet<float>;
using Vca = Ostra::Compressor::Vca<float>;

// Noise and two tones under a slow swell, peaking around +6 dBFS so that both
// compressors work, release and saturate.
struct Programme
{
    std::vector<float> left, right;

    // Seeded, so every run and every model sees the same samples. The swell moves between 0 and 2
    // six times a second, and the right channel carries 0.9 of the tones with noise draws of its
    // own, so the channels differ.
    Programme()
    {
        constexpr double pi = 3.14159265358979323846;
        std::minstd_rand random (1234);
        std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
        const int length = kBlock * kBlocks;
        left.resize (length);
        right.resize (length);
        for (int n = 0; n < length; ++n)
        {
            const double t = n / double (kRate);
            const double swell = 1.0 + std::sin (2.0 * pi * 6.0 * t);
            const double tones = 0.8 * std::sin (2.0 * pi * 110.0 * t) + 0.4 * std::sin (2.0 * pi * 1730.0 * t);
            left[size_t (n)] = float (swell * (tones + 0.3 * noise (random)));
            right[size_t (n)] = float (swell * (0.9 * tones + 0.3 * noise (random)));
        }
    }
};

void configure (Vca& vca)
{
    vca.setRatio (Vca::Ratio4);
    vca.setAttack (Vca::Attack30ms);
    vca.setRelease (Vca::ReleaseAuto);
    vca.setThreshold (-kPop);
    // Make-up is a third of the threshold depth: 12 / 3 = 4 dB; the 1.0 branch applies only if
    // kPop is 0 or less.
    vca.setMakeUp (kPop > 0.0f ? kPop / 3.0f : 1.0f);
}

void configure (Fet& fet)
{
    fet.setSideChain (false);
    fet.setAttack (Fet::AttackInstant);
    fet.setRatio (Fet::Ratio16Drive);
    fet.setRelease (Fet::Release50ms);
    fet.setInput (kCrush - 1.0f);
}

template <typename... Models>
void runStrip (benchmark::State& state)
{
    // A function-local static in a template, so each combination of models builds its programme
    // once, outside the timing.
    static const Programme programme;
    std::tuple<Models...> models;
    std::apply ([] (auto&... m) { (m.init (kRate), ...); }, models);

    int block = 0;
    for (auto _ : state)
    {
        // Configuring runs inside the timed loop on every block, so the setters' cost counts as
        // part of each block.
        std::apply ([] (auto&... m) { (configure (m), ...); }, models);
        // block cycles 0 to 31, so the offset walks through the programme 4096 samples at a time
        // and wraps.
        const float* inL = programme.left.data() + block * kBlock;
        const float* inR = programme.right.data() + block * kBlock;
        float sum = 0.0f;
        for (int n = 0; n < kBlock; ++n)
        {
            float l = inL[n], r = inR[n];
            // The models process l and r in place, in the order of the template arguments, so in
            // VcaThenFet the Fet sees the Vca's output.
            std::apply ([&l, &r] (auto&... m) { (m.processStereo (l, r, 0.0f), ...); }, models);
            sum += l + r;
        }
        // Consuming the sum keeps the per-sample work from being optimised away.
        benchmark::DoNotOptimize (sum);
        block = (block + 1) % kBlocks;
    }

    const auto samples = double (state.iterations()) * kBlock;
    state.SetItemsProcessed (int64_t (samples));
    // Samples per second, inverted, so the counter reads as time per stereo sample.
    state.counters["per_stereo_sample"] =
        benchmark::Counter (samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The same through the block calls, one oversampled host block at a time.
template <typename... Models>
void runStripInBlocks (benchmark::State& state)
{
    static const Programme programme;
    std::tuple<Models...> models;
    std::apply ([] (auto&... m) { (m.init (kRate), ...); }, models);
    std::vector<float> left (kBlock), right (kBlock);

    int block = 0;
    for (auto _ : state)
    {
        std::apply ([] (auto&... m) { (configure (m), ...); }, models);
        // The block calls work in place, so each block is copied out of the shared read-only
        // programme first.
        std::copy_n (programme.left.data() + block * kBlock, kBlock, left.data());
        std::copy_n (programme.right.data() + block * kBlock, kBlock, right.data());
        std::apply ([&left, &right] (auto&... m) { (m.processStereoBlock (left.data(), right.data(), nullptr, kBlock), ...); }, models);
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
        block = (block + 1) % kBlocks;
    }

    const auto samples = double (state.iterations()) * kBlock;
    state.SetItemsProcessed (int64_t (samples));
    state.counters["per_stereo_sample"] =
        benchmark::Counter (samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Each instantiation is wrapped in a plain function so that BENCHMARK can register it by name.
void BM_Fet (benchmark::State& state) { runStrip<Fet> (state); }
void BM_Vca (benchmark::State& state) { runStrip<Vca> (state); }
void BM_VcaThenFet (benchmark::State& state) { runStrip<Vca, Fet> (state); }
void BM_FetBlock (benchmark::State& state) { runStripInBlocks<Fet> (state); }
void BM_VcaBlock (benchmark::State& state) { runStripInBlocks<Vca> (state); }
void BM_VcaThenFetBlock (benchmark::State& state) { runStripInBlocks<Vca, Fet> (state); }

} // namespace

BENCHMARK (BM_Fet);
BENCHMARK (BM_Vca);
BENCHMARK (BM_VcaThenFet);
BENCHMARK (BM_FetBlock);
BENCHMARK (BM_VcaBlock);
BENCHMARK (BM_VcaThenFetBlock);
