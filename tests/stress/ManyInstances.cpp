// tarvo2_many_instances: a mixing project's worth of instances in one process, as a host runs
// them. Two audio threads share the instances' processBlock calls like a host's worker pool;
// a third thread automates parameters ("os" among them) and now and then saves an instance's
// state; the message thread automates too, opens and closes editors, moves their knobs, saves
// presets through their preset boxes and loads them back, re-prepares instances and restores
// host state. Built with ThreadSanitizer or AddressSanitizer (scripts/measure/stress-many-instances.sh)
// it looks for races and memory faults; on its own it checks that every output sample stays
// finite and that every preset saved can be found in the preset menu and loaded back with the
// state it was saved with.
//
// usage: tarvo2_many_instances [--seconds S] [--instances N] [--seed K]
// Exits 0 when all went well, 1 after a failed check (each is printed), 2 on bad arguments.
// HOME is a fresh temporary folder for the run, so the presets never reach a real user's.
// With an X display (scripts/gate/with-display.sh) the editors open in windows of their own.
#include "editor/PluginEditor.h"
#include "state/ParameterTable.h"
#include "support/WaitFor.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <map>
#include <mutex>
#include <random>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
constexpr int maximumBlock = 512;
constexpr int maximumOpenEditors = 4;
constexpr int takesPerInstance = 6; // preset names each instance saves under, over and over

struct Options
{
    double seconds = 60.0;
    int instances = 64;
    unsigned seed = 1;
    bool leakOnPurpose = false;
};

/** Failed checks, from any thread; the first few are printed. */
class Failures
{
public:
    void add (const juce::String& what)
    {
        const std::lock_guard<std::mutex> hold (lock);
        if (++count <= 20)
            std::fprintf (stderr, "FAILED: %s\n", what.toRawUTF8());
    }

    int total() const
    {
        const std::lock_guard<std::mutex> hold (lock);
        return count;
    }

private:
    mutable std::mutex lock;
    int count = 0;
};

/** Every parameter's real value and the preset name: what a preset holds. */
struct PresetState
{
    std::array<float, std::size (Params::all)> values {};
    juce::String name;

    static PresetState of (GuipluginAudioProcessor& p)
    {
        PresetState s;
        for (size_t i = 0; i < s.values.size(); ++i)
            s.values[i] = p.parameters->getRawParameterValue (Params::all[i])->load();
        s.name = p.parameters->state["Current_Selected_Preset"].toString();
        return s;
    }

    static PresetState of (const juce::ValueTree& tree)
    {
        PresetState s;
        for (size_t i = 0; i < s.values.size(); ++i)
            s.values[i] = (float) (double) tree.getChildWithProperty ("id", Params::all[i])["value"];
        s.name = tree["Current_Selected_Preset"].toString();
        return s;
    }

    /** The first difference from `expected`, or an empty string. */
    juce::String differenceFrom (const PresetState& expected) const
    {
        if (name != expected.name)
            return "name \"" + name + "\", expected \"" + expected.name + "\"";

        for (size_t i = 0; i < values.size(); ++i)
            if (! (std::abs (values[i] - expected.values[i]) <= 1.0e-5f * juce::jmax (1.0f, std::abs (expected.values[i]))))
                return juce::String (Params::all[i]) + " " + juce::String (values[i], 6) + ", expected "
                       + juce::String (expected.values[i], 6);

        return {};
    }
};

struct Instance
{
    std::unique_ptr<GuipluginAudioProcessor> processor;
    int number = 0;
    int channels = 2;

    /** Held by whoever changes parameters off the message thread, and by the message thread
        while it compares the state with a preset, so that automation cannot move a value
        in between. Never touched by the audio threads. */
    std::mutex automationGate;

    std::unique_ptr<juce::AudioProcessorEditor> editor;
    juce::uint32 closeEditorAt = 0;

    /** The file the next save dialog answers with. */
    juce::File nextAnswer;
    int takes = 0;
    /** Every preset file this instance saved, with the state it was last saved with. */
    std::map<juce::String, PresetState> saved;

    PresetBox* box()
    {
        auto* e = dynamic_cast<GuipluginAudioProcessorEditor*> (editor.get());
        return e != nullptr ? &e->presetBox : nullptr;
    }
};

struct Counts
{
    std::atomic<long> blocks[2] {}, nonFiniteBlocks { 0 }, suspendedSkips { 0 };
    std::atomic<long> automationOffThread { 0 }, automationOnMessageThread { 0 }, knobMoves { 0 };
    std::atomic<long> oversamplingChanges { 0 }, hostSavesOffThread { 0 }, hostRoundTrips { 0 }, reprepares { 0 };
    long editorsOpened = 0, presetsSaved = 0, presetsLoaded = 0, presetsVerifiedAtEnd = 0;
};

/** A host's pool of two audio threads: each cycle every instance is processed once, by
    whichever thread takes it first, under the processor's callback lock as JUCE's players
    do (so suspendProcessing can take an instance out to re-prepare it). */
class AudioThreads
{
public:
    AudioThreads (std::vector<std::unique_ptr<Instance>>& all, Counts& c, Failures& f, unsigned seed)
        : instances (all), counts (c), failures (f)
    {
        for (int t = 0; t < 2; ++t)
            threads.emplace_back ([this, t, seed] { run (t, seed + (unsigned) t); });
    }

    ~AudioThreads() { stop(); }

    void stop()
    {
        {
            const std::lock_guard<std::mutex> hold (cycleLock);
            stopping = true;
        }
        cycleEnded.notify_all();

        for (auto& t : threads)
            if (t.joinable())
                t.join();
    }

private:
    void run (int thread, unsigned seed)
    {
        std::mt19937 rng (seed);
        juce::AudioBuffer<float> buffer (2, maximumBlock);
        juce::MidiBuffer midi;

        while (! isStopping())
        {
            const auto started = std::chrono::steady_clock::now();

            for (int i; (i = next.fetch_add (1)) < (int) instances.size();)
                process (*instances[(size_t) i], buffer, midi, rng, thread);

            waitForCycleEnd();

            // A host's audio threads wait for the next period. These pause as long as the cycle
            // took, so that under a sanitizer, far slower than real time, the message thread
            // keeps its share of the cores and gets its editors, presets and automation done.
            std::this_thread::sleep_for (std::chrono::steady_clock::now() - started);
        }
    }

    void process (Instance& instance, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, std::mt19937& rng, int thread)
    {
        auto& p = *instance.processor;
        // Mostly full blocks, sometimes shorter ones, now and then silence or a loud signal.
        const int n = rng() % 4 == 0 ? 1 + (int) (rng() % maximumBlock) : maximumBlock;
        const float level = rng() % 8 == 0 ? 0.0f : std::uniform_real_distribution<float> (0.0f, 2.0f) (rng);
        std::uniform_real_distribution<float> sample (-level, level);
        juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(), instance.channels, 0, n);

        for (int ch = 0; ch < instance.channels; ++ch)
            for (int s = 0; s < n; ++s)
                piece.setSample (ch, s, sample (rng));

        const juce::ScopedLock callback (p.getCallbackLock());

        if (p.isSuspended())
        {
            ++counts.suspendedSkips;
            return;
        }

        p.processBlock (piece, midi);
        ++counts.blocks[thread];

        for (int ch = 0; ch < instance.channels; ++ch)
            for (int s = 0; s < n; ++s)
                if (! std::isfinite (piece.getSample (ch, s)))
                {
                    if (++counts.nonFiniteBlocks <= 5)
                        failures.add ("non-finite output sample " + juce::String (s) + " on channel " + juce::String (ch));
                    return;
                }

        if (! std::isfinite (p.meterLevels.outputLeft.primary.load()) || ! std::isfinite (p.gainReductionNeedle.load()))
            failures.add ("non-finite meter value");
    }

    bool isStopping()
    {
        const std::lock_guard<std::mutex> hold (cycleLock);
        return stopping;
    }

    void waitForCycleEnd()
    {
        std::unique_lock<std::mutex> hold (cycleLock);

        if (++arrived == (int) threads.size())
        {
            arrived = 0;
            next = 0;
            ++cycle;
            cycleEnded.notify_all();
            return;
        }

        const auto thisCycle = cycle;
        cycleEnded.wait (hold, [&] { return cycle != thisCycle || stopping; });
    }

    std::vector<std::unique_ptr<Instance>>& instances;
    Counts& counts;
    Failures& failures;
    std::atomic<int> next { 0 };
    std::mutex cycleLock;
    std::condition_variable cycleEnded;
    int arrived = 0;
    long cycle = 0;
    bool stopping = false;
    std::vector<std::thread> threads;
};

/** Host automation from a thread of the host's own: random values for random parameters of
    random instances, "os" and the power switch among them, and now and then the instance's
    state saved there, as some hosts save projects. */
class AutomationThread
{
public:
    AutomationThread (std::vector<std::unique_ptr<Instance>>& instances, Counts& counts, unsigned seed)
        : thread ([this, &instances, &counts, seed] {
              std::mt19937 rng (seed);
              std::uniform_real_distribution<float> unit (0.0f, 1.0f);

              while (! stopping.load())
              {
                  auto& instance = *instances[rng() % instances.size()];
                  std::unique_lock<std::mutex> gate (instance.automationGate, std::try_to_lock);

                  if (gate.owns_lock())
                  {
                      auto& p = *instance.processor;
                      const juce::String id = Params::all[rng() % std::size (Params::all)];
                      auto& parameter = *p.parameters->getParameter (id);
                      const bool isPower = id == Params::power;
                      // The power switch mostly stays on "process", so the engine keeps running.
                      parameter.setValueNotifyingHost (isPower ? (rng() % 10 == 0 ? 1.0f : 0.0f) : unit (rng));
                      ++counts.automationOffThread;

                      if (id == Params::oversampling)
                          ++counts.oversamplingChanges;

                      if (rng() % 400 == 0)
                      {
                          juce::MemoryBlock state;
                          p.getStateInformation (state);
                          ++counts.hostSavesOffThread;
                      }
                  }

                  gate = {};
                  std::this_thread::sleep_for (std::chrono::microseconds (200));
              }
          })
    {
    }

    ~AutomationThread() { stop(); }

    void stop()
    {
        stopping = true;
        if (thread.joinable())
            thread.join();
    }

private:
    std::atomic<bool> stopping { false };
    std::thread thread;
};

/** Everything the message thread does: the host's side and the user's. */
class MessageThreadWork
{
public:
    MessageThreadWork (std::vector<std::unique_ptr<Instance>>& all, Counts& c, Failures& f, unsigned seed, bool windows)
        : instances (all), counts (c), failures (f), rng (seed), showWindows (windows)
    {
    }

    /** One random step of the run. */
    void step()
    {
        closeEditorsDue();

        switch (rng() % 16)
        {
            case 0:
            case 1: openEditor (pick()); break;
            case 2:
            case 3: moveKnob(); break;
            case 4:
            case 5: savePreset(); break;
            case 6:
            case 7: loadPreset(); break;
            case 8: hostRoundTrip (pick()); break;
            case 9:
                if (rng() % 4 == 0)
                    reprepare (pick());
                break;
            default: automate (pick()); break;
        }
    }

    /** Opens an editor on every instance that saved presets and loads each of them back. */
    void verifyEverySavedPreset()
    {
        for (auto& instance : instances)
            closeEditor (*instance);

        for (size_t i = 0; i < instances.size(); ++i)
        {
            auto& instance = *instances[i];
            if (instance.saved.empty())
                continue;

            openEditor (instance);

            for (const auto& [path, expected] : instance.saved)
                if (load (instance, path, expected, "at the end"))
                    ++counts.presetsVerifiedAtEnd;

            closeEditor (instance);
            testutil::runMessageLoop (5);
        }
    }

    void closeAllEditors()
    {
        for (auto& instance : instances)
            closeEditor (*instance);
    }

private:
    Instance& pick() { return *instances[rng() % instances.size()]; }

    int openEditors() const
    {
        int open = 0;
        for (auto& instance : instances)
            open += instance->editor != nullptr ? 1 : 0;
        return open;
    }

    /** An instance with its editor open, or nullptr. */
    Instance* pickWithEditor()
    {
        std::vector<Instance*> open;
        for (auto& instance : instances)
            if (instance->editor != nullptr)
                open.push_back (instance.get());

        return open.empty() ? nullptr : open[rng() % open.size()];
    }

    void openEditor (Instance& instance)
    {
        if (instance.editor != nullptr || openEditors() >= maximumOpenEditors)
            return;

        instance.editor.reset (instance.processor->createEditor());
        instance.closeEditorAt = juce::Time::getMillisecondCounter() + 200 + rng() % 1300;
        ++counts.editorsOpened;

        if (showWindows)
        {
            instance.editor->setTopLeftPosition ((int) (rng() % 300), (int) (rng() % 400));
            instance.editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
            instance.editor->setVisible (true);
        }
    }

    void closeEditor (Instance& instance) { instance.editor.reset(); }

    void closeEditorsDue()
    {
        const auto now = juce::Time::getMillisecondCounter();
        for (auto& instance : instances)
            if (instance->editor != nullptr && now >= instance->closeEditorAt)
                closeEditor (*instance);
    }

    /** A knob turned on an open editor, as by the mouse: through the slider's attachment. */
    void moveKnob()
    {
        if (auto* instance = pickWithEditor())
        {
            auto& editor = dynamic_cast<GuipluginAudioProcessorEditor&> (*instance->editor);
            auto& knob = *editor.knobs[rng() % editor.knobs.size()];
            knob.setValue (knob.getMinimum() + std::uniform_real_distribution<double> (0.0, 1.0) (rng) * (knob.getMaximum() - knob.getMinimum()),
                           juce::sendNotificationSync);
            ++counts.knobMoves;
        }
    }

    /** A host's generic controls or automation lane on the message thread. */
    void automate (Instance& instance)
    {
        auto& parameter = *instance.processor->parameters->getParameter (Params::all[rng() % std::size (Params::all)]);
        const bool isPower = parameter.getParameterID() == Params::power;
        parameter.beginChangeGesture();
        parameter.setValueNotifyingHost (isPower ? 0.0f : std::uniform_real_distribution<float> (0.0f, 1.0f) (rng));
        parameter.endChangeGesture();
        ++counts.automationOnMessageThread;

        if (parameter.getParameterID() == Params::oversampling)
            ++counts.oversamplingChanges;
    }

    /** The host saves the instance's state and restores it, as on undo or a project reload. */
    void hostRoundTrip (Instance& instance)
    {
        juce::MemoryBlock state;
        instance.processor->getStateInformation (state);
        instance.processor->setStateInformation (state.getData(), (int) state.getSize());
        ++counts.hostRoundTrips;
    }

    /** The host changes the sample rate: processing suspended, the instance prepared again. */
    void reprepare (Instance& instance)
    {
        static constexpr double rates[] = { 44100.0, 48000.0, 96000.0 };
        const double rate = rates[rng() % std::size (rates)];
        auto& p = *instance.processor;
        p.suspendProcessing (true);
        p.releaseResources();
        p.setRateAndBufferSizeDetails (rate, maximumBlock);
        p.prepareToPlay (rate, maximumBlock);
        p.suspendProcessing (false);
        ++counts.reprepares;
    }

    /** The user presses the save button and picks one of the instance's take names (in a
        folder of its own, where other instances keep presets of the same names). */
    void savePreset()
    {
        auto* instance = pickWithEditor();
        if (instance == nullptr)
            return;

        auto& p = *instance->processor;
        const auto folder = p.presetManager->presetDirectory.getChildFile (folderName (*instance));
        folder.createDirectory();
        instance->nextAnswer = folder.getChildFile ("Take " + juce::String (instance->takes++ % takesPerInstance + 1) + ".rcp");

        const std::lock_guard<std::mutex> gate (instance->automationGate);
        auto expected = PresetState::of (p);
        expected.name = instance->nextAnswer.getFileNameWithoutExtension();
        instance->box()->savePreset();
        ++counts.presetsSaved;

        const auto path = instance->nextAnswer.getFullPathName();
        juce::MemoryBlock written;
        if (! instance->nextAnswer.loadFileAsData (written))
        {
            failures.add ("saved preset missing: " + path);
            return;
        }

        const auto tree = juce::ValueTree::readFromData (written.getData(), written.getSize());
        if (const auto difference = PresetState::of (tree).differenceFrom (expected); difference.isNotEmpty())
            failures.add ("preset written with other state than the instance's (" + difference + "): " + path);

        instance->saved[path] = expected;

        // Whatever the box does after a save, the instance keeps the state it saved.
        if (! testutil::runPendingMessages())
            failures.add ("message loop stuck after a save");
        if (const auto difference = PresetState::of (p).differenceFrom (expected); difference.isNotEmpty())
            failures.add ("the state changed after saving (" + difference + "): " + path);
    }

    void loadPreset()
    {
        auto* instance = pickWithEditor();
        if (instance == nullptr || instance->saved.empty())
            return;

        auto it = instance->saved.begin();
        std::advance (it, (long) (rng() % instance->saved.size()));
        load (*instance, it->first, it->second, "during the run");
    }

    /** Picks the preset in the instance's preset menu, as the user does, and compares the
        state with the one saved. Returns whether it was listed and loaded with that state. */
    bool load (Instance& instance, const juce::String& path, const PresetState& expected, const char* when)
    {
        auto& p = *instance.processor;
        auto& box = *instance.box();
        const std::lock_guard<std::mutex> gate (instance.automationGate);

        // What the parameter state's timer does: parameter changes reach the tree and mark
        // the preset modified, so picking the preset shown loads it again.
        p.parameters->copyState();
        box.refreshMenu();
        const auto index = p.presetManager->presetFiles.indexOf (path);

        if (index < 0)
        {
            failures.add (juce::String ("preset not listed in the menu ") + when + ": " + path);
            return false;
        }

        box.setSelectedItemIndex (index, juce::sendNotificationSync);
        ++counts.presetsLoaded;

        if (const auto difference = PresetState::of (p).differenceFrom (expected); difference.isNotEmpty())
        {
            failures.add (juce::String ("preset loaded ") + when + " with other state (" + difference + "): " + path);
            return false;
        }

        return true;
    }

    static juce::String folderName (const Instance& instance) { return "Track " + juce::String (instance.number).paddedLeft ('0', 2); }

    std::vector<std::unique_ptr<Instance>>& instances;
    Counts& counts;
    Failures& failures;
    std::mt19937 rng;
    bool showWindows;
};

bool parse (int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; i += 2)
    {
        const juce::String name (argv[i]);
        if (i + 1 >= argc)
            return false;
        const juce::String value (argv[i + 1]);

        if (name == "--seconds")
            options.seconds = value.getDoubleValue();
        else if (name == "--instances")
            options.instances = value.getIntValue();
        else if (name == "--seed")
            options.seed = (unsigned) value.getLargeIntValue();
        else if (name == "--leak-on-purpose")
            options.leakOnPurpose = value == "yes";
        else
            return false;
    }

    return options.seconds > 0.0 && options.seconds <= 3600.0 && options.instances >= 1 && options.instances <= 256;
}

int run (const Options& options)
{
    const bool windows = std::getenv ("DISPLAY") != nullptr;
    Counts counts;
    Failures failures;
    std::vector<std::unique_ptr<Instance>> instances;

    for (int i = 0; i < options.instances; ++i)
    {
        auto instance = std::make_unique<Instance>();
        instance->processor = std::make_unique<GuipluginAudioProcessor>();
        auto& p = *instance->processor;
        instance->number = i + 1;

        // One track in eight is mono.
        instance->channels = i % 8 == 7 ? 1 : 2;
        const auto set = instance->channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (set);
        layout.inputBuses.add (juce::AudioChannelSet::disabled()); // no side-chain key
        layout.outputBuses.add (set);
        p.setBusesLayout (layout);
        p.setRateAndBufferSizeDetails (48000.0, maximumBlock);
        p.prepareToPlay (48000.0, maximumBlock);

        // The save dialog answers with the take the test chose, and yes to overwriting it.
        p.presetManager->askForFile = [raw = instance.get()] (const FileQuestion& question, const FileAnswer& reply) {
            reply (question.kind == FileQuestion::Kind::save ? raw->nextAnswer
                                                             : (question.kind == FileQuestion::Kind::overwrite ? question.startingPoint : juce::File()));
        };

        instances.push_back (std::move (instance));
    }

    std::printf ("%d instances, %.0f s, seed %u, editors %s\n", options.instances, options.seconds, options.seed,
                 windows ? "in windows on the display" : "without windows (no DISPLAY)");
    std::fflush (stdout);

    {
        MessageThreadWork work (instances, counts, failures, options.seed + 10, windows);
        AudioThreads audio (instances, counts, failures, options.seed + 20);
        AutomationThread automation (instances, counts, options.seed + 30);

        const auto end = juce::Time::getMillisecondCounterHiRes() + options.seconds * 1000.0;
        while (juce::Time::getMillisecondCounterHiRes() < end)
        {
            work.step();
            testutil::runMessageLoop (2);
        }

        automation.stop();
        work.verifyEverySavedPreset();
        work.closeAllEditors();
        testutil::runMessageLoop (20);
        audio.stop();
    }

    long saved = 0;
    for (auto& instance : instances)
        saved += (long) instance->saved.size();

    std::printf ("audio blocks: %ld + %ld on the two threads, %ld non-finite, %ld skipped while suspended\n",
                 counts.blocks[0].load(), counts.blocks[1].load(), counts.nonFiniteBlocks.load(), counts.suspendedSkips.load());
    std::printf ("automation: %ld values off the message thread, %ld on it, %ld knob moves, %ld \"os\" changes\n",
                 counts.automationOffThread.load(), counts.automationOnMessageThread.load(), counts.knobMoves.load(),
                 counts.oversamplingChanges.load());
    std::printf ("host: %ld state saves off the message thread, %ld save-and-restores, %ld re-prepares\n",
                 counts.hostSavesOffThread.load(), counts.hostRoundTrips.load(), counts.reprepares.load());
    std::printf ("editors opened: %ld\n", counts.editorsOpened);
    std::printf ("presets: %ld saves, %ld loads, %ld preset files at the end, %ld of them listed and loaded back with their state\n",
                 counts.presetsSaved, counts.presetsLoaded, saved, counts.presetsVerifiedAtEnd);

    instances.clear();

    const int failed = failures.total() + (counts.presetsVerifiedAtEnd == saved ? 0 : 1);
    std::printf ("%s\n", failed == 0 ? "no failed check" : "FAILED");
    return failed == 0 ? 0 : 1;
}
/** Drops a block of ours, so the script can see that LeakSanitizer still reports our leaks
    with the X libraries' leftovers left out. */
void leakOnPurpose()
{
    char* volatile block = new char[64];
    block[0] = 1;
    block = nullptr;
}
} // namespace

int main (int argc, char** argv)
{
    Options options;
    if (! parse (argc, argv, options))
    {
        std::fprintf (stderr, "usage: tarvo2_many_instances [--seconds S] [--instances N] [--seed K] [--leak-on-purpose yes]\n");
        return 2;
    }

    // JUCE loads the X libraries itself and unloads them at exit, before LeakSanitizer looks,
    // which would leave what they keep for good (Xlib's display and locale data) unnamed in
    // its report. Held loaded, they are named, and the script's suppressions can tell them.
    for (const char* library : { "libX11.so.6", "libXext.so.6", "libXcursor.so.1", "libXinerama.so.1", "libXrandr.so.2", "libXrender.so.1" })
        ::dlopen (library, RTLD_LAZY | RTLD_NODELETE);

    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("tarvo2-many-instances-" + juce::String ((int) ::getpid()));
    home.deleteRecursively();
    home.createDirectory();
    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = run (options);
    }
    if (options.leakOnPurpose)
        leakOnPurpose();

    home.deleteRecursively();
    return result;
}
