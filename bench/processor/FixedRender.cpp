// Renders a fixed programme through the engine at 48 kHz in 512-sample blocks, with the
// benchmark's settings, and prints a checksum of the output. Meant for instruction counts
// under callgrind (which are stable where timings are not), for the peak memory of a process
// that holds one prepared engine, and as the fingerprint of the engine's sound: a change that
// should not change the sound leaves every checksum as it was.
//
// usage: tarvo2_fixed_render [os index 0-3, default 3] [blocks, default 200] [mono]
#include "engine/Engine.h"
#include "state/KnobRanges.h"
#include "state/ParameterIds.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

int main (int argc, char** argv)
{
    const int index = argc > 1 ? std::atoi (argv[1]) : 3;
    const int blocks = argc > 2 ? std::atoi (argv[2]) : 200;
    const bool mono = argc > 3 && std::strcmp (argv[3], "mono") == 0;

    constexpr double rate = 48000.0;
    constexpr int block = 512;
    const int channels = mono ? 1 : 2;

    // Some compression and Heat on: the knobs at 60 % and 40 % of their travel.
    EngineSettings settings;
    settings.pop = valueAsHeldAtPosition (Params::pop, 0.6f);
    settings.heat = valueAsHeldAtPosition (Params::heat, 0.4f);

    Engine engine;
    engine.prepare (rate, block, channels, index);

    juce::ScopedNoDenormals noDenormals;
    juce::AudioBuffer<float> buffer (channels, block);
    std::mt19937 rng (11);
    std::normal_distribution<float> noise (0.0f, 0.2f);
    double checksum = 0.0;

    for (int b = 0; b < blocks; ++b)
    {
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < block; ++i)
                buffer.setSample (ch, i, noise (rng) * (0.3f + 0.7f * (float) (((b * block + i) / 6000) % 2)));

        engine.process (buffer, settings);

        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < block; ++i)
                checksum += std::abs ((double) buffer.getSample (ch, i));
    }

    std::printf ("os %d, %d blocks, %s: checksum %.9g\n", index, blocks, mono ? "mono" : "stereo", checksum);
    return 0;
}
