// Loads the built VST3 and LV2 bundles through JUCE's plug-in hosting classes, the code
// path JUCE-based hosts take, and checks what a host sees.
#include "allocation/AllocationCounter.h"
#include "host/ThreadCalls.h"
#include "support/TestEnvironment.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <random>
#include <thread>

// Last: Xlib's names would clash with JUCE's declarations above.
#include "support/HostWindow.h"

namespace
{
const char* const lv2Uri = JucePlugin_LV2URI;

struct ExpectedParameter
{
    const char* name;
    float defaultReal;
    const char* defaultText;
};

// clang-format off
const ExpectedParameter expected[] = {
    { "Wet/Dry", 100.0f, "100.0000" }, { "Input Gain", 0.0f, "0.0" },   { "Mud Cut", 20.0f, "20.000" },
    { "Heat", 1.0f, "1.0000" },        { "Pop", -10.0f, "-10.0000" },   { "Crush", 0.0f, "0.0000" },
    { "Output Gain", 0.0f, "0.0" },    { "Boom", -20.0f, "-20.0000" },  { "Thump", 1.0f, "1.0000" },
    { "Airz", 1.0f, "1.0000" },        { "Width", 2.3f, "2.3000" },     { "H1H2 Power", 0.0f, "Off" },
    { "Main Power", 0.0f, "Off" },     { "OverSampling", 0.0f, "off" },
};
// clang-format on

enum class Format
{
    vst3,
    lv2,         // "Tarvo2": no key
    lv2SideChain // "Tarvo2 Side-chain"
};

// The bundles under test: the build's own, or installed or unpacked copies named by the
// environment (the package check points these at the unpacked package).
juce::File bundle (const char* variable, const char* builtPath)
{
    const auto* chosen = std::getenv (variable);
    return juce::File (chosen != nullptr && *chosen != 0 ? chosen : builtPath);
}

juce::File vst3Bundle() { return bundle ("TARVO2_VST3_BUNDLE", TARVO2_VST3_BUNDLE); }
juce::File lv2Bundle() { return bundle ("TARVO2_LV2_BUNDLE", TARVO2_LV2_BUNDLE); }

std::string formatName (const ::testing::TestParamInfo<Format>& info)
{
    return info.param == Format::vst3 ? "VST3" : info.param == Format::lv2 ? "LV2"
                                                                           : "LV2SideChain";
}

class HostedPlugin : public ::testing::TestWithParam<Format>
{
protected:
    void SetUp() override
    {
        if (GetParam() == Format::vst3)
        {
            format = std::make_unique<juce::VST3PluginFormat>();
            format->findAllTypesForFile (types, vst3Bundle().getFullPathName());
        }
        else
        {
            format = std::make_unique<juce::LV2PluginFormat>();
            // JUCE's LV2 host ignores LV2_PATH; point it at the build folder explicitly.
            const auto buildFolder = lv2Bundle().getParentDirectory();
            format->searchPathsForPlugins (juce::FileSearchPath (buildFolder.getFullPathName()), false, false);
            format->findAllTypesForFile (types, GetParam() == Format::lv2 ? juce::String (lv2Uri) : juce::String (lv2Uri) + "-sidechain");
        }

        ASSERT_EQ (types.size(), 1) << "plug-in not found";
    }

    std::unique_ptr<juce::AudioPluginInstance> create (double rate = 48000.0, int block = 512)
    {
        juce::String error;
        auto instance = format->createInstanceFromDescription (*types[0], rate, block, error);
        EXPECT_NE (instance, nullptr) << error;
        return instance;
    }

    std::unique_ptr<juce::AudioPluginFormat> format;
    juce::OwnedArray<juce::PluginDescription> types;
};

/** The formats with a side-chain key: the VST3's bus, the LV2 bundle's "Tarvo2 Side-chain". */
class KeyedPlugin : public HostedPlugin
{
};
} // namespace

TEST_P (HostedPlugin, ReportsIdentityParametersAndBuses)
{
    const auto& d = *types[0];
    EXPECT_EQ (d.name, "Tarvo2");
    EXPECT_FALSE (d.isInstrument);
    if (GetParam() == Format::vst3)
    {
        EXPECT_EQ (d.version, TARVO2_VERSION);
    }

    auto plugin = create();
    ASSERT_NE (plugin, nullptr);
    EXPECT_EQ (plugin->getName(), "Tarvo2");
    EXPECT_FALSE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());

    const auto& params = plugin->getParameters();

    if (GetParam() == Format::vst3)
    {
        // JUCE's VST3 wrapper always appends its own "Bypass" after the plug-in's parameters.
        ASSERT_EQ (params.size(), 15);
        EXPECT_EQ (params[14]->getName (100), "Bypass");

        for (int i = 0; i < 14; ++i)
        {
            SCOPED_TRACE (expected[i].name);
            EXPECT_EQ (params[i]->getName (100), expected[i].name);
            EXPECT_EQ (params[i]->getText (params[i]->getDefaultValue(), 100), expected[i].defaultText);
            EXPECT_EQ (params[i]->getCurrentValueAsText(), expected[i].defaultText);
        }
    }
    else
    {
        // JUCE's LV2 host lists parameters by URI and shows plain numbers; the order hosts
        // present is the order of the bundle's description, checked below.
        for (const auto& e : expected)
        {
            SCOPED_TRACE (e.name);
            auto* match = std::find_if (params.begin(), params.end(),
                                        [&] (auto* p) { return p->getName (100) == e.name; });
            ASSERT_NE (match, params.end());
            const auto text = (*match)->getCurrentValueAsText();
            if (juce::String (e.defaultText).containsAnyOf ("0123456789"))
                EXPECT_NEAR (text.getFloatValue(), e.defaultReal, 1.0e-4f);
            else
                EXPECT_EQ (text, e.defaultText);
        }

        juce::StringArray labels;
        juce::StringArray lines;
        lines.addLines (lv2Bundle().getChildFile ("dsp.ttl").loadFileAsString());
        for (int i = 0; i + 1 < lines.size(); ++i)
            if (lines[i].trim() == "a lv2:Parameter ;")
                labels.add (lines[i + 1].fromFirstOccurrenceOf ("\"", false, false).upToLastOccurrenceOf ("\"", false, false));

        ASSERT_EQ (labels.size(), 14);
        for (int i = 0; i < 14; ++i)
            EXPECT_EQ (labels[i], expected[i].name);
    }

    EXPECT_EQ (plugin->getTotalNumInputChannels(), 2);
    EXPECT_EQ (plugin->getTotalNumOutputChannels(), 2);
    // The VST3's key is a bus that is off until the host turns it on; the LV2 "Tarvo2" has no
    // key, and its ports are numbered as they were before the plug-in had one, so that sessions
    // that saved connections by port index load as before.
    EXPECT_EQ (plugin->getBusCount (true), GetParam() == Format::vst3 ? 2 : 1);
    if (GetParam() == Format::lv2)
    {
        juce::StringArray lines;
        lines.addLines (lv2Bundle().getChildFile ("dsp.ttl").loadFileAsString());
        std::map<juce::String, int> indexOf; // of each port, its statements in any order
        juce::String symbol;
        int index = -1;
        for (const auto& line : lines)
        {
            const auto t = line.trim();
            if (t.endsWith ("["))
                symbol = {}, index = -1;
            if (t.startsWith ("lv2:index "))
                index = t.fromFirstOccurrenceOf (" ", false, false).getIntValue();
            if (t.startsWith ("lv2:symbol "))
                symbol = t.fromFirstOccurrenceOf ("\"", false, false).upToLastOccurrenceOf ("\"", false, false);
            if (symbol.isNotEmpty() && index >= 0)
                indexOf[symbol] = index;
        }
        const std::map<juce::String, int> before { { "audio_in_1", 0 }, { "audio_in_2", 1 }, { "audio_out_1", 2 }, { "audio_out_2", 3 }, { "in", 4 }, { "out", 5 }, { "latency", 6 }, { "freeWheeling", 7 }, { "enabled", 8 } };
        for (const auto& [symbol, i] : before)
            EXPECT_EQ (indexOf[symbol], i) << symbol;
        EXPECT_EQ (indexOf.count ("audio_in_3"), 0u);
    }

    if (GetParam() == Format::vst3) // JUCE's LV2 host offers no layout negotiation
    {
        struct Case
        {
            juce::AudioChannelSet in, out;
            bool accepted;
        };
        for (auto c : { Case { juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono(), true },
                        Case { juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo(), true },
                        Case { juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo(), false },
                        Case { juce::AudioChannelSet::create5point1(), juce::AudioChannelSet::create5point1(), false } })
        {
            juce::AudioProcessor::BusesLayout layout;
            layout.inputBuses.add (c.in);
            layout.inputBuses.add (juce::AudioChannelSet::disabled()); // the side-chain key, off
            layout.outputBuses.add (c.out);
            EXPECT_EQ (plugin->checkBusesLayoutSupported (layout), c.accepted)
                << c.in.getDescription() << " -> " << c.out.getDescription();
        }
    }

    plugin->prepareToPlay (48000.0, 512);
    EXPECT_EQ (plugin->getLatencySamples(), 0);

    juce::AudioBuffer<float> buffer (2, 512);
    buffer.clear();
    juce::MidiBuffer midi;
    plugin->processBlock (buffer, midi);
    plugin->releaseResources();
}

// What a host's plug-in list shows: the vendor and a dynamics category to sort the plug-in into.
TEST_P (HostedPlugin, ShowsVendorAndDynamicsCategory)
{
    const auto& d = *types[0];
    EXPECT_EQ (d.manufacturerName, "Norvale");
    if (GetParam() == Format::vst3)
        EXPECT_EQ (d.category, "Fx|Dynamics");
    else
        EXPECT_EQ (d.category, "Compressor Plugin");
}

TEST_P (HostedPlugin, StateRoundTripBetweenTwoInstances)
{
    auto a = create();
    auto b = create();
    ASSERT_TRUE (a != nullptr && b != nullptr);

    const auto& pa = a->getParameters();
    auto byName = [&pa] (const char* name) {
        for (auto* p : pa)
            if (p->getName (100) == name)
                return p;
        throw std::runtime_error (name);
    };
    byName ("Heat")->setValueNotifyingHost (0.5f);
    byName ("H1H2 Power")->setValueNotifyingHost (1.0f);
    byName ("OverSampling")->setValueNotifyingHost (1.0f);
    byName ("Width")->setValueNotifyingHost (0.1f);

    // Hosts deliver parameter changes to LV2 plug-ins with the audio, so run a block.
    auto runOneBlock = [] (juce::AudioPluginInstance& plugin) {
        plugin.prepareToPlay (48000.0, 512);
        juce::AudioBuffer<float> buffer (2, 512);
        buffer.clear();
        juce::MidiBuffer midi;
        plugin.processBlock (buffer, midi);
    };
    runOneBlock (*a);

    juce::MemoryBlock state;
    a->getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);
    b->setStateInformation (state.getData(), (int) state.getSize());
    runOneBlock (*b);

    const auto& pb = b->getParameters();
    ASSERT_EQ (pb.size(), pa.size());
    for (int i = 0; i < pa.size(); ++i)
    {
        SCOPED_TRACE (pa[i]->getName (100));
        EXPECT_NEAR (pb[i]->getValue(), pa[i]->getValue(), 1.0e-6f);
    }
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedPlugin, ::testing::Values (Format::vst3, Format::lv2), formatName);

namespace
{
const auto stereo = juce::AudioChannelSet::stereo();

/** Pop at 30 on a hosted instance, whose parameters hosts reach by name. */
void setPop30 (juce::AudioPluginInstance& plugin)
{
    for (auto* p : plugin.getParameters())
        if (p->getName (100) == "Pop")
            p->setValueNotifyingHost (40.0f / 46.0f); // -10 .. 36
}

/** The plug-in with its key as given (VST3: the bus turned on or off; the LV2 side-chain
    plug-in has its key's ports always), prepared for blocks of `block`. */
bool prepareWithKey (juce::AudioPluginInstance& plugin, const juce::AudioChannelSet& key, int block)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (stereo);
    layout.inputBuses.add (key);
    layout.outputBuses.add (stereo);
    const bool set = plugin.setBusesLayout (layout);
    plugin.prepareToPlay (48000.0, block);
    return set;
}

/** Runs `seconds` of programme (the first two channels) and key (the others) through the
    plug-in; returns the output's left channel. */
template <typename Programme, typename Key>
std::vector<float> runKeyed (juce::AudioPluginInstance& plugin, double seconds, Programme programme, Key key, int block)
{
    const int total = static_cast<int> (seconds * 48000.0);
    std::vector<float> out (static_cast<size_t> (total));
    juce::AudioBuffer<float> buffer (plugin.getTotalNumInputChannels(), block);
    juce::MidiBuffer midi;
    for (int start = 0; start + block <= total; start += block)
    {
        for (int i = 0; i < block; ++i)
        {
            const double t = (start + i) / 48000.0;
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                buffer.setSample (ch, i, ch < 2 ? programme (t) : key (t));
        }
        plugin.processBlock (buffer, midi);
        std::copy_n (buffer.getReadPointer (0), block, out.begin() + start);
    }
    return out;
}

/** RMS level (dBFS) of samples [from, to) seconds. */
float levelOf (const std::vector<float>& x, double from, double to)
{
    double sum = 0.0;
    const auto a = static_cast<size_t> (from * 48000.0), b = static_cast<size_t> (to * 48000.0);
    for (size_t i = a; i < b; ++i)
        sum += static_cast<double> (x[i]) * x[i];
    return juce::Decibels::gainToDecibels (static_cast<float> (std::sqrt (sum / static_cast<double> (b - a))), -200.0f);
}
} // namespace

// The side-chain key as hosts find it. The VST3's bus is off until the host turns it on, and
// then the key alone drives the compressors; "Tarvo2 Side-chain" in an LV2 host has its key
// always. A steady tone at -6 dBFS with Pop at 30 (threshold -30 dB): on itself deeply
// compressed, under a silent key not at all, under a loud key deeper than on itself.
TEST_P (KeyedPlugin, KeyDrivesTheCompressorsWheneverTheHostHasItOn)
{
    constexpr int block = 512;
    auto render = [&] (const juce::AudioChannelSet& key, float keyLevel) {
        auto plugin = create (48000.0, block);
        if (plugin == nullptr)
            return 0.0f;
        EXPECT_EQ (plugin->getBusCount (true), 2);
        setPop30 (*plugin);
        EXPECT_TRUE (prepareWithKey (*plugin, key, block)) << key.getDescription();
        EXPECT_EQ (plugin->getTotalNumInputChannels(), 2 + key.size());
        const auto out = runKeyed (
            *plugin, 0.64, [] (double t) { return (float) (0.5 * std::sin (juce::MathConstants<double>::twoPi * 110.0 * t)); },
            [keyLevel] (double t) { return (float) (keyLevel * std::sin (juce::MathConstants<double>::twoPi * 60.0 * t)); }, block);
        plugin->releaseResources();
        return levelOf (out, 0.43, 0.64);
    };

    if (GetParam() == Format::vst3) // JUCE's LV2 host offers only the buses as declared
    {
        auto plugin = create();
        ASSERT_NE (plugin, nullptr);
        for (const auto& key : { juce::AudioChannelSet::disabled(), juce::AudioChannelSet::mono(), stereo })
            for (const auto& main : { juce::AudioChannelSet::mono(), stereo })
            {
                juce::AudioProcessor::BusesLayout layout;
                layout.inputBuses.add (main);
                layout.inputBuses.add (key);
                layout.outputBuses.add (main);
                EXPECT_TRUE (plugin->checkBusesLayoutSupported (layout)) << main.getDescription() << " + " << key.getDescription();
            }
    }

    // Without a key (the VST3's bus off) the programme is compressed on itself; a silent key
    // compresses nothing, a loud one ducks it deeper.
    const float silentKey = render (stereo, 0.0f);
    const float loudKey = render (stereo, 0.9f);
    EXPECT_LT (loudKey, silentKey - 10.0f);
    if (GetParam() == Format::vst3)
    {
        const float off = render (juce::AudioChannelSet::disabled(), 0.0f);
        EXPECT_LT (off, silentKey - 6.0f);
        EXPECT_GT (loudKey, off - 30.0f);
    }
}

// One behaviour from the first sample: a bass under a kick-drum key whose first second is
// silent sits at the level it has between the kicks, and the kicks duck it.
TEST_P (KeyedPlugin, SilentKeyBeforeTheFirstKickActsAsBetweenKicks)
{
    constexpr int block = 256;
    auto plugin = create (48000.0, block);
    ASSERT_NE (plugin, nullptr);
    setPop30 (*plugin);
    prepareWithKey (*plugin, stereo, block);

    // Kicks: 120 ms of a falling 60 Hz tone every second from 1 s on.
    const auto kick = [] (double t) {
        if (t < 1.0)
            return 0.0f;
        const double into = std::fmod (t - 1.0, 1.0);
        return into < 0.12 ? (float) (0.9 * std::exp (-into / 0.05) * std::sin (juce::MathConstants<double>::twoPi * 60.0 * into)) : 0.0f;
    };
    const auto out = runKeyed (
        *plugin, 4.0, [] (double t) { return (float) (0.25 * std::sin (juce::MathConstants<double>::twoPi * 100.0 * t)); }, kick, block);

    const float beforeKicks = levelOf (out, 0.3, 0.95);
    const float betweenKicks = levelOf (out, 3.6, 3.95);
    const float underAKick = levelOf (out, 3.02, 3.1);
    std::printf ("  %s: silent first second %.2f dBFS, between kicks %.2f, under a kick %.2f\n", formatName ({ GetParam(), 0 }).c_str(),
                 beforeKicks, betweenKicks, underAKick);
    EXPECT_NEAR (beforeKicks, betweenKicks, 1.0f);
    EXPECT_LE (underAKick, betweenKicks - 6.0f);
    plugin->releaseResources();
}

// A host that turns the key bus on, uses it, turns it off and prepares again has the plug-in
// a fresh instance would be.
TEST_P (KeyedPlugin, KeyBusOffAgainSoundsAsAFreshInstance)
{
    if (GetParam() != Format::vst3)
        GTEST_SKIP() << "the LV2 plug-ins' ports are fixed";
    constexpr int block = 512;
    const auto tone = [] (double t) { return (float) (0.25 * std::sin (juce::MathConstants<double>::twoPi * 100.0 * t)); };
    const auto silence = [] (double) { return 0.0f; };
    juce::Random random (3);
    const auto noise = [&random] (double) { return random.nextFloat() * 1.6f - 0.8f; };
    auto fresh = create (48000.0, block);
    auto used = create (48000.0, block);
    ASSERT_TRUE (fresh != nullptr && used != nullptr);
    const auto atLoad = used->getBusesLayout();
    for (auto* p : { fresh.get(), used.get() })
    {
        setPop30 (*p);
        for (auto* q : p->getParameters())
            if (q->getName (100) == "Crush")
                q->setValueNotifyingHost (8.0f / 10.0f);
    }

    prepareWithKey (*used, stereo, block);
    runKeyed (*used, 1.0, tone, noise, block);
    used->releaseResources();
    ASSERT_TRUE (used->setBusesLayout (atLoad));
    used->prepareToPlay (48000.0, block);
    fresh->prepareToPlay (48000.0, block);

    const auto expected = runKeyed (*fresh, 0.5, silence, silence, block);
    const auto actual = runKeyed (*used, 0.5, silence, silence, block);
    const auto expectedTone = runKeyed (*fresh, 0.5, tone, silence, block);
    const auto actualTone = runKeyed (*used, 0.5, tone, silence, block);
    float worst = 0.0f;
    for (size_t i = 0; i < expectedTone.size(); ++i)
        worst = std::max (worst, std::abs (expectedTone[i] - actualTone[i]));
    EXPECT_LE (worst, 1.0e-6f);
    EXPECT_EQ (expected, actual);
}

INSTANTIATE_TEST_SUITE_P (Keyed, KeyedPlugin, ::testing::Values (Format::vst3, Format::lv2SideChain), formatName);

TEST_P (HostedPlugin, RunsWithHostAutomationOnEveryBlock)
{
    auto plugin = create (44100.0, 256);
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (44100.0, 256);

    std::mt19937 rng (17);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    const auto& params = plugin->getParameters();

    for (int block = 0; block < 200; ++block)
    {
        for (auto* p : params)
            if (p->getName (100) != "Main Power" && p->getName (100) != "Bypass")
                p->setValueNotifyingHost (std::uniform_real_distribution<float> (0.0f, 1.0f) (rng));

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i)
                buffer.setSample (ch, i, 0.5f * std::sin (0.03f * (float) (block * 256 + i)));

        plugin->processBlock (buffer, midi);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i))) << "block " << block;
    }

    plugin->releaseResources();
}

TEST_P (HostedPlugin, HostBypassKeepsTheReportedLatency)
{
    if (GetParam() != Format::vst3)
        GTEST_SKIP() << "JUCE's LV2 host offers no bypass of its own";

    // The half-band IIR cascades' delays at 1 kHz, to the nearest host sample.
    const int latencies[] = { 0, 3, 4, 5 };
    constexpr int block = 128;

    for (int os = 0; os < 4; ++os)
    {
        SCOPED_TRACE (os);
        auto plugin = create (48000.0, block);
        ASSERT_NE (plugin, nullptr);
        plugin->prepareToPlay (48000.0, block);

        for (auto* p : plugin->getParameters())
            if (p->getName (100) == "OverSampling")
                p->setValueNotifyingHost ((float) os / 3.0f);

        // The change reaches the plug-in with the next block, which fades the engine out for
        // 10 ms and switches it; the new latency reaches the host through its message thread.
        juce::MidiBuffer midi;
        juce::AudioBuffer<float> first (2, block);
        for (int b = 0; b < 4; ++b)
        {
            first.clear();
            plugin->processBlock (first, midi);
        }
        EXPECT_TRUE (testutil::waitFor ([&] { return plugin->getLatencySamples() == latencies[os]; }, 2000));
        const int latency = plugin->getLatencySamples();

        // A continuous signal through the bypass; the first block may still reach the engine
        // while the bypass itself travels to the plug-in, so the check starts after it.
        constexpr int blocks = 8;
        juce::AudioBuffer<float> input (2, blocks * block), output (2, blocks * block);
        std::mt19937 rng (static_cast<unsigned> (os));
        std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < input.getNumSamples(); ++i)
                input.setSample (ch, i, noise (rng));

        for (int b = 0; b < blocks; ++b)
        {
            juce::AudioBuffer<float> piece (2, block);
            for (int ch = 0; ch < 2; ++ch)
                piece.copyFrom (ch, 0, input, ch, b * block, block);
            plugin->processBlockBypassed (piece, midi);
            for (int ch = 0; ch < 2; ++ch)
                output.copyFrom (ch, b * block, piece, ch, 0, block);
        }

        // The engine fades out over 10 ms (480 samples) before the input alone is heard.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = block + 480; i < output.getNumSamples(); ++i)
                ASSERT_EQ (output.getSample (ch, i), input.getSample (ch, i - latency)) << "sample " << i;
    }
}

// A host's audio thread is not its message thread. Switching "os" during playback may cost
// that thread no more than any other parameter change (no extra lock, allocation or write:
// the new latency goes to the host from the message thread), and the host still learns it.
TEST_P (HostedPlugin, OversamplingChangeCostsTheAudioThreadNoMoreThanAnyOtherChange)
{
    constexpr int block = 256;
    auto plugin = create (48000.0, block);
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, block);

    juce::AudioProcessorParameter *heat = nullptr, *os = nullptr;
    for (auto* p : plugin->getParameters())
    {
        if (p->getName (100) == "Heat")
            heat = p;
        if (p->getName (100) == "OverSampling")
            os = p;
    }
    ASSERT_NE (heat, nullptr);
    ASSERT_NE (os, nullptr);

    struct Calls
    {
        long allocations, locks, writes;
    };
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    int blockIndex = 0;
    const auto processOnAudioThread = [&] {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < block; ++i)
                buffer.setSample (ch, i, 0.3f * std::sin (0.05f * (float) (blockIndex * block + i)));
        ++blockIndex;

        Calls calls {};
        std::thread audio ([&] {
            ThreadCalls::start();
            AllocationCounter::start();
            plugin->processBlock (buffer, midi);
            calls.allocations = AllocationCounter::stop();
            const auto counts = ThreadCalls::stop();
            calls.locks = counts.locks;
            calls.writes = counts.writes;
        });
        audio.join();
        return calls;
    };

    for (int i = 0; i < 4; ++i)
        processOnAudioThread();

    heat->setValueNotifyingHost (0.6f);
    const auto heatChange = processOnAudioThread();
    processOnAudioThread();

    // The engine fades out for 10 ms and switches in the second block; both blocks count.
    os->setValueNotifyingHost (1.0f); // 8x
    auto osChange = processOnAudioThread();
    const auto switchBlock = processOnAudioThread();
    osChange = { juce::jmax (osChange.allocations, switchBlock.allocations), juce::jmax (osChange.locks, switchBlock.locks),
                 juce::jmax (osChange.writes, switchBlock.writes) };

    EXPECT_LE (osChange.locks, heatChange.locks) << "after a Heat change " << heatChange.locks;
    EXPECT_LE (osChange.writes, heatChange.writes) << "after a Heat change " << heatChange.writes;
    EXPECT_LE (osChange.allocations, heatChange.allocations) << "after a Heat change " << heatChange.allocations;

    // Playback goes on meanwhile: an LV2 host reads the latency from the plug-in's port as it runs.
    EXPECT_TRUE (testutil::waitFor (
        [&] {
            processOnAudioThread();
            return plugin->getLatencySamples() == 5;
        },
        2000))
        << plugin->getLatencySamples();
    plugin->releaseResources();
}

TEST_P (HostedPlugin, ManyInstancesComeAndGo)
{
    std::vector<std::unique_ptr<juce::AudioPluginInstance>> alive;

    for (int i = 0; i < 40; ++i)
    {
        alive.push_back (create());
        ASSERT_NE (alive.back(), nullptr);
        alive.back()->prepareToPlay (48000.0, 128);

        if (alive.size() > 6)
            alive.erase (alive.begin() + (i % 5));
    }

    juce::AudioBuffer<float> buffer (2, 128);
    juce::MidiBuffer midi;
    for (auto& plugin : alive)
    {
        buffer.clear();
        plugin->processBlock (buffer, midi);
    }
}

// Needs an X display (the test run gives it a virtual one).
TEST_P (HostedPlugin, EditorOpensAndClosesOnScreen)
{
    REQUIRE_X_DISPLAY();

    testutil::HostWindow screen;
    ASSERT_TRUE (screen.isOpen());
    auto plugin = create();
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, 512);

    for (int round = 0; round < 4; ++round)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        editor->setVisible (true);
        EXPECT_TRUE (testutil::waitFor ([&] {
            const auto window = testutil::HostWindow::windowOf (*editor);
            return window != 0 && screen.isManaged (window) && screen.showsWindowInside (window, { 983, 380 });
        })) << "the plug-in's window did not show in the host's at its size";
        EXPECT_EQ (editor->getWidth(), 983);
        EXPECT_EQ (editor->getHeight(), 380);
        EXPECT_TRUE (editor->isOnDesktop());

        // JUCE's embedding of an LV2 window answers each resize of the plug-in's window with a
        // message that holds a plain pointer to the embedding: none may be left when the editor
        // goes. Once the window manager has placed the window and the plug-in's has its size,
        // rounds of messages run until each has handed on what the one before posted (two
        // rounds missed one in four runs; eight miss none in many).
        for (int settle = 0; settle < 8; ++settle)
            ASSERT_TRUE (testutil::runPendingMessages());
    }
}

// The built plug-in in a host's window: a drag on a knob turns the knob and leaves the
// keyboard with the host. The host's editor (JUCE's, holding the plug-in's own window) sits in
// a plain X window of the test's own, which holds the keyboard. Needs an X display.
TEST_P (HostedPlugin, OnScreenADragOnTheFaceLeavesTheKeyboardWithTheHost)
{
    REQUIRE_X_DISPLAY();

    testutil::HostWindow host;
    ASSERT_TRUE (host.isOpen());
    auto plugin = create();
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, 512);

    const auto& params = plugin->getParameters();
    auto* const* found = std::find_if (params.begin(), params.end(), [] (auto* p) { return p->getName (100) == "Heat"; });
    ASSERT_NE (found, params.end());
    auto* heat = *found;
    const auto heatBefore = heat->getValue();

    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    editor->addToDesktop (0, host.parentHandle());
    editor->setVisible (true);
    ASSERT_TRUE (testutil::waitFor ([&] {
        const auto window = testutil::HostWindow::windowOf (*editor);
        return window != 0 && host.showsWindowInside (window);
    })) << "the plug-in's window did not show in the host's";
    const auto editorWindow = testutil::HostWindow::windowOf (*editor);
    ASSERT_TRUE (host.takeKeyboard());

    // The Heat knob's middle, 286 + 93 and 122 + 93 pixels into the face, dragged up.
    host.pointTo (editorWindow, { 379, 215 });
    host.pressButton (true);
    host.pointTo (editorWindow, { 379, 175 });
    host.pressButton (false);

    // JUCE's LV2 host hands the face's changes to the plug-in with the next block of audio.
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    EXPECT_TRUE (testutil::waitFor ([&] {
        buffer.clear();
        plugin->processBlock (buffer, midi);
        return heat->getValue() > heatBefore;
    },
                                    3000))
        << "the knob did not turn";
    // The face has handled the drag; any taking of the keyboard it caused has run once the
    // messages posted meanwhile have.
    EXPECT_TRUE (testutil::runPendingMessages());
    EXPECT_EQ (host.focus(), host.id()) << "the keyboard went to window " << host.focus();
}
