/*
 * Checks the processor's fixed answers to the host: its name, MIDI flags, tail, single program,
 * bus names and layouts, and which input and output channel pairings it accepts. Each test builds
 * a fresh GuipluginAudioProcessor, so no state carries from one test to the next.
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
    EXPECT_EQ (p.getTailLengthSeconds(), 0.2); // the ring itself: HighRates.OutputFallsSilentWithinTheReportedTail
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getProgramName (0), "");

    // Both calls must be ignored: the rename leaves the only program's name empty, and switching
    // to index 3, which does not exist, leaves the current program at 0.
    p.changeProgramName (0, "Renamed");
    p.setCurrentProgram (3);
    EXPECT_EQ (p.getProgramName (0), "");
    EXPECT_EQ (p.getCurrentProgram(), 0);

    EXPECT_FALSE (p.supportsDoublePrecisionProcessing());
    EXPECT_EQ (p.getBypassParameter(), nullptr);
    EXPECT_EQ (p.getLatencySamples(), 0);
}

TEST (ProcessorShell, BusesAreStereoInputAndOutput)
{
    GuipluginAudioProcessor p;
    // ASSERT rather than EXPECT because the getBus (…, 0) calls below would dereference a null bus
    // if either count were zero.
    ASSERT_EQ (p.getBusCount (true), 1);
    ASSERT_EQ (p.getBusCount (false), 1);
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (p.getBus (true, 0)->getCurrentLayout(), AudioChannelSet::stereo());
    EXPECT_EQ (p.getBus (false, 0)->getCurrentLayout(), AudioChannelSet::stereo());
    EXPECT_TRUE (p.getBus (true, 0)->isEnabled());
    EXPECT_FALSE (p.canAddBus (true));
    EXPECT_FALSE (p.canRemoveBus (false));
}

TEST (ProcessorShell, AcceptsOnlyMonoToMonoAndStereoToStereo)
{
    struct Case
    {
        AudioChannelSet in, out;
        bool accepted;
    };
    // Only mono to mono and stereo to stereo pass; mismatched widths, surround and quadraphonic
    // sets, and any pairing with a disabled bus are refused.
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

    GuipluginAudioProcessor p;

    for (const auto& c : cases)
    {
        // All cases share one EXPECT, so the trace names the failing pair by its channel-set
        // descriptions.
        SCOPED_TRACE ((c.in.getDescription() + " -> " + c.out.getDescription()).toStdString());
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (p.checkBusesLayoutSupported (layout), c.accepted);
    }

    // This calls the processor's own check directly, not through checkBusesLayoutSupported, so
    // that check itself meets a layout with an input bus and no output bus and must refuse it.
    juce::AudioProcessor::BusesLayout noOutputBus;
    noOutputBus.inputBuses.add (AudioChannelSet::stereo());
    EXPECT_FALSE (p.isBusesLayoutSupported (noOutputBus));

    // Negotiation through the host-facing call keeps a refused layout from being applied.
    juce::AudioProcessor::BusesLayout monoToStereo;
    monoToStereo.inputBuses.add (AudioChannelSet::mono());
    monoToStereo.outputBuses.add (AudioChannelSet::stereo());
    // The refused mono-to-stereo request leaves the stereo layout from construction in place, so
    // the input still has 2 channels.
    EXPECT_FALSE (p.setBusesLayout (monoToStereo));
    EXPECT_EQ (p.getTotalNumInputChannels(), 2);

    juce::AudioProcessor::BusesLayout mono;
    mono.inputBuses.add (AudioChannelSet::mono());
    mono.outputBuses.add (AudioChannelSet::mono());
    // Mono to mono is accepted and applied, leaving one output channel.
    EXPECT_TRUE (p.setBusesLayout (mono));
    EXPECT_EQ (p.getTotalNumOutputChannels(), 1);
}
