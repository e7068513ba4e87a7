// tarvo2_editor_bench: what the editor costs to open, paint and turn. Each figure is measured in
// a fresh process of its own (the program runs itself once per figure), so no picture decoded
// for one measurement helps the next.
//
// usage: tarvo2_editor_bench            all figures
//        tarvo2_editor_bench open S     one editor built and painted once at display scale S
//        tarvo2_editor_bench sweep      repaints while the Heat knob steps through its 129 frames
//        tarvo2_editor_bench reductions repaints of the gain-reduction bars while both step through
//                                       their 13 frames and back, hold mark following
//        tarvo2_editor_bench many N     N processors with their editors open and painted, all at
//                                       the default settings
//        tarvo2_editor_bench varied N   the same with each instance at settings of its own
//        tarvo2_editor_bench idle S     the editor in a window on the display for S seconds,
//                                       the engine silent: its CPU use (needs an X display, see
//                                       scripts/gate/with-display.sh; left out of "all figures")
#include "../ResidentMemory.h"
#include "editor/PluginEditor.h"

#include <sys/resource.h>
#include <unistd.h>

#include <ctime>
#include <cstdio>
#include <cstdlib>

namespace juce
{
// JUCE's own message pump (the shared code is built without modal loops).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
double cpuSeconds()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    const auto seconds = [] (timeval t) { return (double) t.tv_sec + (double) t.tv_usec * 1.0e-6; };
    return seconds (usage.ru_utime) + seconds (usage.ru_stime);
}

/** CPU time of this thread: unlike the wall clock, not stretched when other programs run. */
double threadCpuMs()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec * 1000.0 + (double) t.tv_nsec * 1.0e-6;
}

double peakRssMB()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return (double) usage.ru_maxrss / 1024.0;
}

/** Paints the part of the editor within `area` at display scale `scale`, as its window would. */
void paint (juce::Component& editor, juce::Image& canvas, float scale, juce::Rectangle<int> area)
{
    juce::Graphics g (canvas);
    g.addTransform (juce::AffineTransform::scale (scale));
    g.reduceClipRegion (area);
    editor.paintEntireComponent (g, true);
}

juce::Image canvasFor (juce::Component& editor, float scale)
{
    return { juce::Image::ARGB, juce::roundToInt ((float) editor.getWidth() * scale),
             juce::roundToInt ((float) editor.getHeight() * scale), true };
}

int openAndPaint (float scale)
{
    GuipluginAudioProcessor processor;
    const double peakBefore = peakRssMB();
    const double start = cpuSeconds();
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    auto canvas = canvasFor (*editor, scale);
    paint (*editor, canvas, scale, editor->getLocalBounds());
    const double cpu = cpuSeconds() - start;
    std::printf ("open and paint once at scale %.0f: CPU %7.1f ms, peak RSS %6.1f MB before, %6.1f MB after\n",
                 (double) scale, cpu * 1000.0, peakBefore, peakRssMB());
    return 0;
}

int sweep()
{
    GuipluginAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> base (processor.createEditor());
    auto& editor = dynamic_cast<GuipluginAudioProcessorEditor&> (*base);
    auto canvas = canvasFor (editor, 1.0f);
    paint (editor, canvas, 1.0f, editor.getLocalBounds());

    // Heat: one of the two large knobs, the heaviest frames of the face
    auto& knob = *editor.knobs[3];
    const double start = knob.getMinimum(), end = knob.getMaximum();
    double total = 0.0, worst = 0.0;
    constexpr int frames = 129;
    for (int k = 0; k < frames; ++k)
    {
        // just below frame k's own position, so the ceiling of the frame rule picks k exactly
        const double p = k == 0 ? 0.0 : ((double) k - 0.5) / (frames - 1);
        knob.setValue (start + p * (end - start), juce::dontSendNotification);
        const double t0 = threadCpuMs();
        paint (editor, canvas, 1.0f, knob.getBounds());
        const double ms = threadCpuMs() - t0;
        total += ms;
        worst = juce::jmax (worst, ms);
    }
    std::printf ("repaint while Heat sweeps its %d frames: CPU mean %6.2f ms, worst %6.2f ms, peak RSS %6.1f MB\n",
                 frames, total / frames, worst, peakRssMB());
    return 0;
}

int reductions()
{
    GuipluginAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> base (processor.createEditor());
    auto& editor = dynamic_cast<GuipluginAudioProcessorEditor&> (*base);
    auto canvas = canvasFor (editor, 1.0f);
    paint (editor, canvas, 1.0f, editor.getLocalBounds());

    // each step a block at the next segment's reduction, then the frame callback and the repaint
    const auto& steps = GainReductionMeter::stepsDb;
    const int frames = 2 * (int) steps.size() + 1;
    double total = 0.0, worst = 0.0, now = juce::Time::getMillisecondCounterHiRes() + 1000.0;
    int repaints = 0;
    for (int k = 0; k < frames; ++k)
    {
        const int lit = k <= (int) steps.size() ? k : frames - 1 - k;
        const float db = lit == 0 ? 0.0f : -steps[(size_t) lit - 1];
        processor.vcaReduction.publish (db, db);
        processor.fetReduction.publish (db, db);
        ++processor.publishedBlocks;
        now += 2.0 * GainReductionMeter::holdMs; // so the hold mark moves with the bar
        const double t0 = threadCpuMs();
        bool changed = false;
        for (auto* meter : { &editor.popReduction, &editor.crushReduction })
            changed = meter->update (now) || changed;
        if (changed)
        {
            paint (editor, canvas, 1.0f, editor.popReduction.getBounds().getUnion (editor.crushReduction.getBounds()));
            ++repaints;
        }
        const double ms = threadCpuMs() - t0;
        total += ms;
        worst = juce::jmax (worst, ms);
    }
    std::printf ("repaint while the gain-reduction bars step through their frames (%d repaints): CPU mean %6.3f ms, worst %6.3f ms\n",
                 repaints, total / frames, worst);
    return 0;
}

int many (int count, bool varied)
{
    std::vector<std::unique_ptr<GuipluginAudioProcessor>> processors;
    std::vector<std::unique_ptr<juce::AudioProcessorEditor>> editors;
    double withOne = 0.0;
    for (int i = 0; i < count; ++i)
    {
        processors.push_back (std::make_unique<GuipluginAudioProcessor>());
        // each instance at settings of its own, so the editors show different frames
        auto& p = *processors.back();
        if (varied)
            for (auto* parameter : p.getParameters())
                parameter->setValueNotifyingHost ((float) ((i * 37 + parameter->getParameterIndex() * 11) % 100) / 100.0f);
        editors.emplace_back (p.createEditor());
        auto canvas = canvasFor (*editors.back(), 1.0f);
        paint (*editors.back(), canvas, 1.0f, editors.back()->getLocalBounds());
        if (i == 0)
            withOne = residentMB();
    }
    std::printf ("%d editors open and painted, %s: RSS %6.1f MB (%6.1f MB with the first), peak RSS %6.1f MB\n",
                 count, varied ? "settings of their own" : "same settings", residentMB(), withOne, peakRssMB());
    return 0;
}

/** Delivers messages (the display's frame callbacks among them) for the given time. */
void runMessageLoop (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (milliseconds);
    while (juce::Time::getMillisecondCounter() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

int idle (double seconds)
{
    GuipluginAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    editor->setVisible (true);
    runMessageLoop (1000); // shown and painted once

    const double start = cpuSeconds();
    runMessageLoop (juce::roundToInt (seconds * 1000.0));
    const double cpu = cpuSeconds() - start;
    std::printf ("idle in a window for %.0f s, engine silent: CPU %7.1f ms, %5.2f %% of a core\n", seconds, cpu * 1000.0,
                 100.0 * cpu / seconds);
    return 0;
}

int runAll (const char* self)
{
    // clang-format off
    const char* figures[][3] = { { "open", "1", nullptr }, { "open", "2", nullptr }, { "sweep", nullptr, nullptr }, { "reductions", nullptr, nullptr },
                                 { "many", "8", nullptr }, { "varied", "8", nullptr } };
    // clang-format on
    for (const auto& figure : figures)
    {
        juce::StringArray command { self, figure[0] };
        if (figure[1] != nullptr)
            command.add (figure[1]);
        juce::ChildProcess child;
        if (! child.start (command))
        {
            std::fprintf (stderr, "tarvo2_editor_bench: cannot run %s\n", self);
            return 1;
        }
        std::fputs (child.readAllProcessOutput().toRawUTF8(), stdout);
        if (child.getExitCode() != 0)
            return 1;
    }
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    // presets of the instances go to a folder of our own, not the user's
    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("tarvo2-editor-bench-home");
    home.createDirectory();
    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    const juce::String what = argc > 1 ? argv[1] : "";
    const juce::String number = argc > 2 ? argv[2] : "";
    if (what.isEmpty())
        return runAll (argv[0]);

    juce::ScopedJuceInitialiser_GUI juce;
    if (what == "open" && number.isNotEmpty())
        return openAndPaint (juce::jlimit (0.25f, 4.0f, number.getFloatValue()));
    if (what == "sweep")
        return sweep();
    if (what == "reductions")
        return reductions();
    if (what == "idle" && number.isNotEmpty())
        return idle (juce::jlimit (1.0, 600.0, number.getDoubleValue()));
    if ((what == "many" || what == "varied") && number.isNotEmpty())
        return many (juce::jlimit (1, 64, number.getIntValue()), what == "varied");

    std::fprintf (stderr, "usage: tarvo2_editor_bench [open SCALE | sweep | reductions | many COUNT | varied COUNT | idle SECONDS]\n");
    return 2;
}
