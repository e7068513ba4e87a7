// Renders a fixed programme through one processor at 48 kHz in 512-sample blocks, with the
// benchmark's settings, and prints a checksum of the output. Meant for instruction counts
// under callgrind (which are stable where timings are not) and for the peak memory of a
// process that holds one prepared instance.
//
// usage: tarvo2_fixed_render [os index 0-3, default 3] [blocks, default 200] [mono]
#include "PluginProcessor.h"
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

    juce::ScopedJuceInitialiser_GUI juce;
    GuipluginAudioProcessor p;

    const auto set = mono ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    p.setBusesLayout (layout);

    auto* os = p.parameters->getParameter (Params::oversampling);
    os->setValueNotifyingHost (os->convertTo0to1 ((float) index));
    p.parameters->getParameter (Params::pop)->setValueNotifyingHost (0.6f);  // some compression
    p.parameters->getParameter (Params::heat)->setValueNotifyingHost (0.4f); // Heat on
    p.setRateAndBufferSizeDetails (rate, block);
    p.prepareToPlay (rate, block);

    juce::AudioBuffer<float> buffer (channels, block);
    juce::MidiBuffer midi;
    std::mt19937 rng (11);
    std::normal_distribution<float> noise (0.0f, 0.2f);
    double checksum = 0.0;

    for (int b = 0; b < blocks; ++b)
    {
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < block; ++i)
                buffer.setSample (ch, i, noise (rng) * (0.3f + 0.7f * (float) (((b * block + i) / 6000) % 2)));

        p.processBlock (buffer, midi);

        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < block; ++i)
                checksum += std::abs ((double) buffer.getSample (ch, i));
    }

    std::printf ("os %d, %d blocks, %s: checksum %.9g\n", index, blocks, mono ? "mono" : "stereo", checksum);
    return 0;
}
