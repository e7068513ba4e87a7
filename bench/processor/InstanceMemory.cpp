// tarvo2_instance_memory: the memory one instance without an editor takes in a host. Each
// figure comes from a fresh process of its own (the program runs itself once per figure):
// COUNT stereo instances made, prepared at 48 kHz for 512-sample blocks with "os" at the given
// choice, then one second of noise processed through each, so every buffer the engine uses has
// been touched. Resident memory is read after prepareToPlay and after the audio; the memory per
// instance is the growth over the process with no instance (which still starts JUCE), and
// over the one with 16, which leaves out what only the first instance pays (the preset folder,
// JUCE's timer thread).
//
// usage: tarvo2_instance_memory               the table for 0, 16 and 64 instances, "os" off and 8x
//        tarvo2_instance_memory COUNT OS      one figure: COUNT instances at "os" index OS (0 to 3)
#include "../ResidentMemory.h"
#include "PluginProcessor.h"
#include "state/ParameterIds.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

namespace
{
/** Prints "RSS after prepareToPlay, RSS after the audio" in MB. */
int measure (int count, int oversampling)
{
    constexpr double rate = 48000.0;
    constexpr int block = 512;
    juce::ScopedJuceInitialiser_GUI juce;
    std::vector<std::unique_ptr<GuipluginAudioProcessor>> instances;

    for (int i = 0; i < count; ++i)
    {
        auto& p = *instances.emplace_back (std::make_unique<GuipluginAudioProcessor>());
        auto* os = p.parameters->getParameter (Params::oversampling);
        os->setValueNotifyingHost (os->convertTo0to1 ((float) oversampling));
        p.setRateAndBufferSizeDetails (rate, block);
        p.prepareToPlay (rate, block);
    }

    const double afterPrepare = residentMB();

    std::mt19937 rng (1);
    std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    for (auto& p : instances)
        for (int done = 0; done < (int) rate; done += block)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < block; ++i)
                    buffer.setSample (ch, i, noise (rng));
            p->processBlock (buffer, midi);
        }

    std::printf ("%.3f %.3f\n", afterPrepare, residentMB());
    return 0;
}

bool runFigure (const char* self, int count, int oversampling, double& afterPrepare, double& afterAudio)
{
    juce::ChildProcess child;
    if (! child.start (juce::StringArray { self, juce::String (count), juce::String (oversampling) }))
        return false;

    const auto output = child.readAllProcessOutput();
    return child.getExitCode() == 0 && std::sscanf (output.toRawUTF8(), "%lf %lf", &afterPrepare, &afterAudio) == 2;
}

int table (const char* self)
{
    const int counts[] = { 0, 16, 64 };
    std::printf ("\"os\"  instances  RSS after prepare  after 1 s of audio\n");

    for (const int oversampling : { 0, 3 })
    {
        double prepared[3] {}, played[3] {};
        for (int k = 0; k < 3; ++k)
        {
            if (! runFigure (self, counts[k], oversampling, prepared[k], played[k]))
            {
                std::fprintf (stderr, "tarvo2_instance_memory: cannot run %s\n", self);
                return 1;
            }
            std::printf ("%-4s  %9d  %14.1f MB  %15.1f MB\n", oversampling == 0 ? "off" : "8x", counts[k], prepared[k], played[k]);
        }

        for (const auto& [name, values] : { std::pair { "after prepare", prepared }, std::pair { "after audio", played } })
            std::printf ("  per instance, %s: %.2f MB (64 vs 0), %.2f MB (64 vs 16)\n", name,
                         (values[2] - values[0]) / 64.0, (values[2] - values[1]) / 48.0);
    }
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc == 1)
        return table (argv[0]);

    if (argc != 3)
    {
        std::fprintf (stderr, "usage: tarvo2_instance_memory [COUNT OS]\n");
        return 2;
    }

    // The instances' presets go to a folder of this process's own, not the user's.
    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("tarvo2-instance-memory-" + juce::String ((int) ::getpid()));
    home.createDirectory();
    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    const int result = measure (juce::jlimit (0, 256, std::atoi (argv[1])), juce::jlimit (0, 3, std::atoi (argv[2])));
    home.deleteRecursively();
    return result;
}
