/*
 * Checks what the processor tells a host about itself, how its buses are laid out, and which bus
 * layouts it accepts or refuses. Each test constructs its own GuipluginAudioProcessor, so nothing
 * carries from one test to the next. The layout test runs every check on one processor, and only
 * its last two setBusesLayout calls may change that processor's buses. Every layout built here
 * lists the main input first, the key second, then one output bus.
 */
#include "support/ProcessorFixture.h"

using namespace testutil;
using juce::AudioChannelSet;

TEST (ProcessorShell, SimpleHostAnswers)
{
    GuipluginAudioProcessor p;
    EXPECT_EQ (p.getName(), "Tarvo2");
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_EQ (p.getTailLengthSeconds(), 1.4); // the ring itself: HighRates.OutputFallsSilentWithinTheReportedTail
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getProgramName (0), "");

    // With a single program, renaming it and choosing program 3 are both expected to be ignored:
    // the name stays empty and the current program stays 0.
    p.changeProgramName (0, "Renamed");
    p.setCurrentProgram (3);
    EXPECT_EQ (p.getProgramName (0), "");
    EXPECT_EQ (p.getCurrentProgram(), 0);

    EXPECT_FALSE (p.supportsDoublePrecisionProcessing());
    EXPECT_EQ (p.getBypassParameter(), nullptr);
    EXPECT_EQ (p.getLatencySamples(), 0);
}

TEST (ProcessorShell, BusesAreStereoInputAndOutputWithAKeyThatIsOff)
{
    GuipluginAudioProcessor p;
    // The key bus is off while its default layout is stereo, so only the main input's two channels
    // count toward the input total, and the bus count is fixed in both directions.
    ASSERT_EQ (p.getBusCount (true), 2);
    ASSERT_EQ (p.getBusCount (false), 1);
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (p.getBus (true, 1)->getName(), "Side-chain");
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (p.getBus (true, 0)->getCurrentLayout(), AudioChannelSet::stereo());
    EXPECT_EQ (p.getBus (false, 0)->getCurrentLayout(), AudioChannelSet::stereo());
    EXPECT_TRUE (p.getBus (true, 0)->isEnabled());
    EXPECT_FALSE (p.getBus (true, 1)->isEnabled());
    EXPECT_EQ (p.getBus (true, 1)->getDefaultLayout(), AudioChannelSet::stereo());
    EXPECT_EQ (p.getTotalNumInputChannels(), 2);
    EXPECT_FALSE (p.canAddBus (true));
    EXPECT_FALSE (p.canRemoveBus (false));
}

TEST (ProcessorShell, AcceptsOnlyMonoToMonoAndStereoToStereoWithAMonoOrStereoKeyOrNone)
{
    struct Case
    {
        AudioChannelSet in, out;
        bool accepted;
    };
    const Case cases[] = {
        { AudioChannelSet::stereo(), AudioChannelSet::stereo(), true },
        { AudioChannelSet::mono(), AudioChannelSet::mono(), true },
        { AudioChannelSet::mono(), AudioChannelSet::stereo(), false },
        { AudioChannelSet::stereo(), AudioChannelSet::mono(), false },
        { AudioChannelSet::create5point1(), AudioChannelSet::create5point1(), false },
        { AudioChannelSet::quadraphonic(), AudioChannelSet::quadraphonic(), false },
        { AudioChannelSet::stereo(), AudioChannelSet::disabled(), false },
        { AudioChannelSet::disabled(), AudioChannelSet::disabled(), false },
        { AudioChannelSet::disabled(), AudioChannelSet::stereo(), false },
    };
    // Each main layout with the key off, mono, stereo, or another set (never accepted).
    const std::pair<AudioChannelSet, bool> keys[] = {
        { AudioChannelSet::disabled(), true },
        { AudioChannelSet::mono(), true },
        { AudioChannelSet::stereo(), true },
        { AudioChannelSet::create5point1(), false },
    };

    GuipluginAudioProcessor p;

    // Every main pair is crossed with every key, so a layout is expected to pass only when both
    // halves pass: stereo to stereo with a 5.1 key is refused although the main pair alone is
    // fine.
    for (const auto& c : cases)
        for (const auto& [key, keyAccepted] : keys)
        {
            SCOPED_TRACE ((c.in.getDescription() + " + key " + key.getDescription() + " -> " + c.out.getDescription()).toStdString());
            juce::AudioProcessor::BusesLayout layout;
            layout.inputBuses.add (c.in);
            layout.inputBuses.add (key);
            layout.outputBuses.add (c.out);
            EXPECT_EQ (p.checkBusesLayoutSupported (layout), c.accepted && keyAccepted);
        }

    // This layout has a single input bus and no output bus, and must be refused when asked
    // directly.
    juce::AudioProcessor::BusesLayout noOutputBus;
    noOutputBus.inputBuses.add (AudioChannelSet::stereo());
    EXPECT_FALSE (p.isBusesLayoutSupported (noOutputBus));

    // Negotiation through the host-facing call keeps a refused layout from being applied.
    juce::AudioProcessor::BusesLayout monoToStereo;
    monoToStereo.inputBuses.add (AudioChannelSet::mono());
    monoToStereo.inputBuses.add (AudioChannelSet::disabled());
    monoToStereo.outputBuses.add (AudioChannelSet::stereo());
    // Refused, so the buses keep their default stereo input and the input total is still two
    // channels.
    EXPECT_FALSE (p.setBusesLayout (monoToStereo));
    EXPECT_EQ (p.getTotalNumInputChannels(), 2);

    juce::AudioProcessor::BusesLayout mono;
    mono.inputBuses.add (AudioChannelSet::mono());
    mono.inputBuses.add (AudioChannelSet::stereo());
    mono.outputBuses.add (AudioChannelSet::mono());
    // Mono to mono with a stereo key is accepted, which enables the key bus; the output total
    // drops to one channel.
    EXPECT_TRUE (p.setBusesLayout (mono));
    EXPECT_EQ (p.getTotalNumOutputChannels(), 1);
    EXPECT_EQ (p.getTotalNumInputChannels(), 3); // the programme, then the key
}
