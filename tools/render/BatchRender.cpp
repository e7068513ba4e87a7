/*
 * Renders many input files in parallel, each through its own processor instance, and reports on
 * them. runBatchRender makes one Job per input and marks duplicate output paths failed up front.
 * Worker threads then claim jobs through an atomic counter and move each from waiting to running
 * to done or failed. The main thread polls every 100 ms and redraws progress through
 * ProgressReport. When all jobs are over it joins the workers, prints a summary table and adds
 * every job to the JSON report; a worker writes a job's plain fields before its release store of
 * the final state, and the main thread reads them after an acquire load.
 */
#include "BatchRender.h"

#include "FileRender.h"
#include "Progress.h"
#include "RenderJson.h"

#include "PluginProcessor.h"

#include <algorithm>
#include <atomic>
#include <iomanip>
#include <map>
#include <mutex>
#include <ostream>
#include <thread>

namespace
{
// A job goes waiting, running, then done or failed; a job refused before start goes straight from
// waiting to failed.
enum class JobState
{
    waiting,
    running,
    done,
    failed
};

struct Job
{
    juce::File input, output;
    juce::String error; // set before the job leaves `running`, or before start
    juce::StringArray warnings;
    RenderStats stats;
    double seconds = 0.0, sampleRate = 0.0;
    int channels = 0;
    // Both atomics are read by the main thread while a worker runs; the fraction is only a
    // progress hint, so it is stored relaxed.
    std::atomic<JobState> state { JobState::waiting };
    std::atomic<float> fraction { 0.0f };
    bool reported = false; // touched by the reporting thread only
};

// Making and destroying processors touches shared things (the framework's timer list), so
// those two steps take turns; rendering itself runs side by side. The processors have no
// preset folder: a render reads presets, never writes them.
std::mutex processorLifetime;

// Deleting takes the same lock as making, so destruction also takes turns with creation.
struct ProcessorDeleter
{
    void operator() (GuipluginAudioProcessor* p) const
    {
        const std::lock_guard<std::mutex> lock (processorLifetime);
        delete p;
    }
};

std::unique_ptr<GuipluginAudioProcessor, ProcessorDeleter> makeProcessor()
{
    const std::lock_guard<std::mutex> lock (processorLifetime);
    return std::unique_ptr<GuipluginAudioProcessor, ProcessorDeleter> (new GuipluginAudioProcessor (GuipluginAudioProcessor::Presets::none));
}

// Returns false with job.error set at the first failing step; the sample rate, channels and
// warnings are copied before the automation check, so a later failure still reports them.
bool render (Job& job, const BatchSettings& settings)
{
    RenderInput input;
    if (! input.open (job.input, job.error))
        return false;

    OutputFormat format;
    if (! OutputFormat::forFile (job.output, settings.samples, format, job.error))
        return false;
    format.dither = settings.dither;

    job.sampleRate = input.sampleRate;
    job.channels = input.channels;
    job.warnings = input.warnings;
    // Automation is checked against the input's length before any processor is made.
    if (! automationFits (settings.options.automation, input.source->length(), input.sampleRate, job.error))
        return false;
    auto processor = makeProcessor();
    settings.configure (*processor);

    // Each job gets its own copy of the options, so its progress callback can point at this job.
    RenderOptions options = settings.options;
    options.keepTrace = false;
    options.progress = [&job] (double f) { job.fraction.store ((float) f, std::memory_order_relaxed); };

    return renderToFile (*processor, *input.source, input.channels, input.sampleRate, job.output, format,
                         settings.replaceExisting, options, job.stats, job.error);
}

void runJob (Job& job, const BatchSettings& settings)
{
    const auto start = juce::Time::getMillisecondCounterHiRes();
    const bool ok = render (job, settings);
    // The elapsed time is written before the release store below, so the reporter sees it.
    job.seconds = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
    // The release store publishes error, stats, warnings and seconds to the threads that load the
    // state with acquire.
    job.state.store (ok ? JobState::done : JobState::failed, std::memory_order_release);
}

// Pads on the right with spaces; longer text is kept whole, which pushes later columns right.
juce::String padded (juce::String text, int width)
{
    return text.length() >= width ? text : text + juce::String::repeatedString (" ", width - text.length());
}

juce::String rightAligned (juce::String text, int width)
{
    return text.length() >= width ? text : juce::String::repeatedString (" ", width - text.length()) + text;
}

/** Failures as they happen; on a terminal also finished files and one live line per file
    being rendered, redrawn in place below them. */
class ProgressReport
{
public:
    ProgressReport (std::vector<std::unique_ptr<Job>>& j, std::ostream& e, bool live, double startMs)
        : jobs (j), err (e), interactive (live), started (startMs) {}

    // Erases the previous live lines, prints each newly finished job once, then redraws the live
    // lines below.
    void update()
    {
        eraseLiveLines();

        for (auto& job : jobs)
        {
            const auto state = job->state.load (std::memory_order_acquire);
            // The `reported` flag makes sure each finished job's warnings and result are printed
            // only once.
            if (job->reported || (state != JobState::done && state != JobState::failed))
                continue;

            job->reported = true;
            for (const auto& warning : job->warnings)
                err << "tarvo2-render: " << job->input.getFileName() << ": warning: " << warning << "\n";
            // Failures and warnings are printed even when not interactive; "done" lines only on a
            // terminal.
            if (state == JobState::failed)
                err << "tarvo2-render: " << job->input.getFileName() << ": " << job->error << "\n";
            else if (interactive)
                err << "  done      " << job->input.getFileName() << "  " << juce::String (job->seconds, 1) << " s\n";
        }

        if (interactive)
        {
            for (auto& job : jobs)
            {
                if (job->state.load (std::memory_order_acquire) != JobState::running)
                    continue;
                // A fraction of 0.47 gives 47 %, and 47 * 30 / 100 = 14 '#' signs of the
                // 30-character bar.
                const int percent = juce::jlimit (0, 100, (int) (job->fraction.load (std::memory_order_relaxed) * 100.0f));
                const int filled = percent * 30 / 100;
                err << "  rendering " << job->input.getFileName() << "  [" << std::string ((size_t) filled, '#')
                    << std::string ((size_t) (30 - filled), '.') << "] " << std::setw (3) << percent << "%\n";
                ++liveLines;
            }
            overall();
        }

        err << std::flush;
    }

private:
    /** Files done of all, the time so far and an estimate of what remains, from the files
        done and the parts of those being rendered. */
    void overall()
    {
        // Finished jobs count 1 each and running ones their fraction. With 4 jobs, 1 over and 1 at
        // 0.5, the overall fraction is 1.5 / 4 = 0.375.
        int finished = 0;
        double done = 0.0;
        for (auto& job : jobs)
        {
            const auto state = job->state.load (std::memory_order_acquire);
            const bool over = state == JobState::done || state == JobState::failed;
            finished += over ? 1 : 0;
            done += over ? 1.0 : state == JobState::running ? (double) job->fraction.load (std::memory_order_relaxed)
                                                            : 0.0;
        }
        const auto elapsed = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
        err << "  " << finished << " of " << (int) jobs.size() << " files done  " << progressTiming (elapsed, done / (double) jobs.size()) << "\n";
        ++liveLines;
    }

    void eraseLiveLines()
    {
        // The escape moves the cursor up over the lines drawn last time and clears to the end of
        // the screen, so the next output overwrites them.
        if (liveLines > 0)
            err << "\x1b[" << liveLines << "A\x1b[J";
        liveLines = 0;
    }

    std::vector<std::unique_ptr<Job>>& jobs;
    std::ostream& err;
    bool interactive;
    double started; // ms
    int liveLines = 0;
};

void printSummary (const std::vector<std::unique_ptr<Job>>& jobs, double totalSeconds, int threads, const BatchSettings& settings, std::ostream& out)
{
    // The name column is at least 4 wide, the width of its "file" heading.
    int nameWidth = 4, failures = 0;
    for (auto& job : jobs)
        nameWidth = juce::jmax (nameWidth, job->input.getFileName().length());

    out << padded ("file", nameWidth) << "  " << rightAligned ("length", 10) << rightAligned ("in LUFS", 9)
        << rightAligned ("out LUFS", 10) << rightAligned ("in LRA", 8) << rightAligned ("out LRA", 9)
        << rightAligned ("in dBTP", 9) << rightAligned ("out dBTP", 10) << rightAligned ("GR VCA", 10)
        << rightAligned ("GR FET", 10) << rightAligned ("GR total", 10);
    // The gain and limiter columns appear only when at least one job applied the loudness match.
    const bool matched = std::any_of (jobs.begin(), jobs.end(), [] (auto& j) { return j->stats.loudnessMatch.applied; });
    if (matched)
        out << rightAligned ("gain", 10) << rightAligned ("limiter", 10);
    out << rightAligned ("time", 10) << "\n";

    for (auto& job : jobs)
    {
        out << padded (job->input.getFileName(), nameWidth) << "  ";

        // A failed row prints its error in place of the numbers and counts toward the failures
        // line.
        if (job->state.load (std::memory_order_acquire) == JobState::failed)
        {
            ++failures;
            out << "failed: " << job->error << "\n";
            continue;
        }

        const auto& s = job->stats;
        // The length in seconds comes from the input sample count, with the divisor kept at least
        // 1.
        out << rightAligned (juce::String ((double) s.inputSamples / juce::jmax (1.0, job->sampleRate), 2) + " s", 10)
            << rightAligned (s.inputLoudness.integratedText(), 9) << rightAligned (s.outputLoudness.integratedText(), 10)
            << rightAligned (s.inputLoudness.rangeText(), 8) << rightAligned (s.outputLoudness.rangeText(), 9)
            << rightAligned (s.inputLoudness.truePeakText(), 9) << rightAligned (s.outputLoudness.truePeakText(), 10)
            << rightAligned (juce::String (s.deepestVcaReduction, 1) + " dB", 10)
            << rightAligned (juce::String (s.deepestFetReduction, 1) + " dB", 10)
            << rightAligned (juce::String (s.deepestTotalReduction, 1) + " dB", 10);
        if (matched)
            out << rightAligned (juce::String (s.loudnessMatch.gainDb, 1) + (s.loudnessMatch.limitedByCeiling ? " dB*" : " dB"), 10)
                << rightAligned (s.loudnessMatch.limited ? juce::String (s.loudnessMatch.deepestLimitDb, 1) + " dB" : juce::String ("-"), 10);
        out << rightAligned (juce::String (job->seconds, 2) + " s", 10) << "\n";
    }

    out << (int) jobs.size() - failures << " of " << (int) jobs.size() << " files rendered in "
        << juce::String (totalSeconds, 2) << " s with " << threads << (threads == 1 ? " job" : " jobs");
    if (failures > 0)
        out << ", " << failures << " failed";
    out << "\n";
    out << "samples: " << OutputFormat::describe (settings.samples, settings.dither) << "\n";
    if (matched)
        out << "gain: after the plug-in, to the loudness target; * held back by the true-peak ceiling (--no-limiter);\n"
               "limiter: the true-peak limiter's deepest gain reduction\n";
}
} // namespace

juce::File batchOutputFile (const juce::File& input, const BatchSettings& settings)
{
    // The input's own type when it can be written, else WAV (an Ogg, Opus or MP3 input).
    const auto ownExtension = input.getFileExtension().toLowerCase();
    // The extension is compared in lower case, so ".WAV" counts as writable, but the output keeps
    // the input's own spelling.
    const bool writable = juce::StringArray { ".wav", ".aif", ".aiff", ".flac" }.contains (ownExtension);
    const auto extension = settings.outputExtension.isNotEmpty() ? settings.outputExtension
                           : writable                            ? input.getFileExtension()
                                                                 : juce::String (".wav");
    return settings.outputFolder.getChildFile (input.getFileNameWithoutExtension() + extension);
}

int runBatchRender (const BatchSettings& settings, std::ostream& out, std::ostream& err, bool interactive)
{
    const auto start = juce::Time::getMillisecondCounterHiRes();
    std::vector<std::unique_ptr<Job>> jobs;
    std::map<juce::String, juce::File> claimed; // output path -> the input that writes it

    for (const auto& input : settings.inputs)
    {
        auto job = std::make_unique<Job>();
        job->input = input;
        job->output = batchOutputFile (input, settings);

        // Two inputs with one output name would lose audio (an output over an input is
        // refused before the batch starts).
        const auto key = job->output.getFullPathName();
        // The first input keeps the output name; each later one fails with a message naming the
        // first.
        if (claimed.count (key) > 0)
            job->error = "same output " + job->output.getFileName() + " as " + claimed[key].getFullPathName();

        if (job->error.isNotEmpty())
            job->state = JobState::failed;
        else
            claimed[key] = input;

        jobs.push_back (std::move (job));
    }

    std::atomic<size_t> next { 0 };
    // The thread count is clamped between 1 and the number of jobs, and stays at least 1 when
    // there are no inputs.
    const int threads = juce::jlimit (1, juce::jmax (1, (int) jobs.size()), settings.jobs);
    std::vector<std::thread> workers;

    for (int t = 0; t < threads; ++t)
        workers.emplace_back ([&] {
            // fetch_add hands each index to exactly one worker, and a worker ends once the counter
            // passes the last job.
            for (size_t i; (i = next.fetch_add (1)) < jobs.size();)
            {
                auto& job = *jobs[i];
                auto expected = JobState::waiting;
                // The exchange skips jobs already failed before the start, such as a duplicate
                // output.
                if (job.state.compare_exchange_strong (expected, JobState::running))
                    runJob (job, settings);
            }
        });

    // Live lines only when interactive and not quiet; failures and warnings still print when
    // quiet.
    ProgressReport report (jobs, err, interactive && ! settings.quiet, start);
    for (;;)
    {
        // Completion is checked before the update, so the last update still prints every result
        // before the loop ends.
        const bool finished = std::all_of (jobs.begin(), jobs.end(), [] (auto& j) {
            const auto s = j->state.load (std::memory_order_acquire);
            return s == JobState::done || s == JobState::failed;
        });
        report.update();
        if (finished)
            break;
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
    }

    // Every job is over by now, so joining only waits for the workers to leave their loops.
    for (auto& w : workers)
        w.join();

    if (! settings.quiet)
        printSummary (jobs, (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0, threads, settings, out);

    if (settings.report != nullptr)
        for (auto& job : jobs)
        {
            // A failed job passes no stats, only its error; a successful one passes an empty
            // error.
            const bool failed = job->state == JobState::failed;
            settings.report->add (RenderJson::withWarnings (RenderJson::file (job->input.getFullPathName(), job->output, job->sampleRate, job->channels,
                                                                              failed ? nullptr : &job->stats, failed ? job->error : juce::String(), job->seconds),
                                                            job->warnings));
        }

    const bool anyFailed = std::any_of (jobs.begin(), jobs.end(), [] (auto& j) { return j->state == JobState::failed; });
    // The exit status is 1 if any job failed, including one refused before the start.
    return anyFailed ? 1 : 0;
}
