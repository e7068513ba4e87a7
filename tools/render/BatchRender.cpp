#include "BatchRender.h"

#include "FileRender.h"
#include "RenderJson.h"

#include "PluginProcessor.h"

#include <algorithm>
#include <atomic>
#include <iomanip>
#include <map>
#include <mutex>
#include <set>
#include <ostream>
#include <thread>

namespace
{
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
    RenderStats stats;
    double seconds = 0.0, sampleRate = 0.0;
    int channels = 0;
    std::atomic<JobState> state { JobState::waiting };
    std::atomic<float> fraction { 0.0f };
    bool reported = false; // touched by the reporting thread only
};

// Making and destroying processors touches shared things (the preset folder, the framework's
// timer list), so those two steps take turns; rendering itself runs side by side.
std::mutex processorLifetime;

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
    return std::unique_ptr<GuipluginAudioProcessor, ProcessorDeleter> (new GuipluginAudioProcessor());
}

bool render (Job& job, const BatchSettings& settings)
{
    RenderInput input;
    if (! input.open (job.input, job.error))
        return false;

    OutputFormat format;
    if (! OutputFormat::forFile (job.output, settings.samples, format, job.error))
        return false;

    job.sampleRate = input.sampleRate;
    job.channels = input.channels;
    auto processor = makeProcessor();
    settings.configure (*processor);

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
    job.seconds = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
    job.state.store (ok ? JobState::done : JobState::failed, std::memory_order_release);
}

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
    ProgressReport (std::vector<std::unique_ptr<Job>>& j, std::ostream& e, bool live) : jobs (j), err (e), interactive (live) {}

    void update()
    {
        eraseLiveLines();

        for (auto& job : jobs)
        {
            const auto state = job->state.load (std::memory_order_acquire);
            if (job->reported || (state != JobState::done && state != JobState::failed))
                continue;

            job->reported = true;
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
                const int percent = juce::jlimit (0, 100, (int) (job->fraction.load (std::memory_order_relaxed) * 100.0f));
                const int filled = percent * 30 / 100;
                err << "  rendering " << job->input.getFileName() << "  [" << std::string ((size_t) filled, '#')
                    << std::string ((size_t) (30 - filled), '.') << "] " << std::setw (3) << percent << "%\n";
                ++liveLines;
            }
        }

        err << std::flush;
    }

private:
    void eraseLiveLines()
    {
        if (liveLines > 0)
            err << "\x1b[" << liveLines << "A\x1b[J";
        liveLines = 0;
    }

    std::vector<std::unique_ptr<Job>>& jobs;
    std::ostream& err;
    bool interactive;
    int liveLines = 0;
};

void printSummary (const std::vector<std::unique_ptr<Job>>& jobs, double totalSeconds, int threads, std::ostream& out)
{
    int nameWidth = 4, failures = 0;
    for (auto& job : jobs)
        nameWidth = juce::jmax (nameWidth, job->input.getFileName().length());

    out << padded ("file", nameWidth) << "  " << rightAligned ("length", 10) << rightAligned ("in LUFS", 9)
        << rightAligned ("out LUFS", 10) << rightAligned ("in LRA", 8) << rightAligned ("out LRA", 9)
        << rightAligned ("in dBTP", 9) << rightAligned ("out dBTP", 10) << rightAligned ("GR VCA", 10)
        << rightAligned ("GR FET", 10) << rightAligned ("GR total", 10);
    const bool matched = std::any_of (jobs.begin(), jobs.end(), [] (auto& j) { return j->stats.loudnessMatch.applied; });
    if (matched)
        out << rightAligned ("gain", 10) << rightAligned ("limiter", 10);
    out << rightAligned ("time", 10) << "\n";

    for (auto& job : jobs)
    {
        out << padded (job->input.getFileName(), nameWidth) << "  ";

        if (job->state.load (std::memory_order_acquire) == JobState::failed)
        {
            ++failures;
            out << "failed: " << job->error << "\n";
            continue;
        }

        const auto& s = job->stats;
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
    if (matched)
        out << "gain: after the plug-in, to the loudness target; * held back by the true-peak ceiling (--no-limiter);\n"
               "limiter: the true-peak limiter's deepest gain reduction\n";
}
} // namespace

int runBatchRender (const BatchSettings& settings, std::ostream& out, std::ostream& err, bool interactive)
{
    const auto start = juce::Time::getMillisecondCounterHiRes();
    std::vector<std::unique_ptr<Job>> jobs;
    std::map<juce::String, juce::File> claimed; // output path -> the input that writes it
    std::set<juce::String> inputPaths;
    for (const auto& input : settings.inputs)
        inputPaths.insert (input.getFullPathName());

    for (const auto& input : settings.inputs)
    {
        auto job = std::make_unique<Job>();
        job->input = input;
        // The input's own type when it can be written, else WAV (an Ogg, Opus or MP3 input).
        const auto ownExtension = input.getFileExtension().toLowerCase();
        const bool writable = juce::StringArray { ".wav", ".aif", ".aiff", ".flac" }.contains (ownExtension);
        const auto extension = settings.outputExtension.isNotEmpty() ? settings.outputExtension
                               : writable                            ? input.getFileExtension()
                                                                     : juce::String (".wav");
        job->output = settings.outputFolder.getChildFile (input.getFileNameWithoutExtension() + extension);

        // Two inputs with one output name, or an output over any input, would lose audio.
        const auto key = job->output.getFullPathName();
        if (inputPaths.count (key) > 0)
            job->error = "the output would replace the input " + key;
        else if (claimed.count (key) > 0)
            job->error = "same output " + job->output.getFileName() + " as " + claimed[key].getFullPathName();

        if (job->error.isNotEmpty())
            job->state = JobState::failed;
        else
            claimed[key] = input;

        jobs.push_back (std::move (job));
    }

    std::atomic<size_t> next { 0 };
    const int threads = juce::jlimit (1, juce::jmax (1, (int) jobs.size()), settings.jobs);
    std::vector<std::thread> workers;

    for (int t = 0; t < threads; ++t)
        workers.emplace_back ([&] {
            for (size_t i; (i = next.fetch_add (1)) < jobs.size();)
            {
                auto& job = *jobs[i];
                auto expected = JobState::waiting;
                if (job.state.compare_exchange_strong (expected, JobState::running))
                    runJob (job, settings);
            }
        });

    ProgressReport report (jobs, err, interactive && ! settings.quiet);
    for (;;)
    {
        const bool finished = std::all_of (jobs.begin(), jobs.end(), [] (auto& j) {
            const auto s = j->state.load (std::memory_order_acquire);
            return s == JobState::done || s == JobState::failed;
        });
        report.update();
        if (finished)
            break;
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
    }

    for (auto& w : workers)
        w.join();

    if (! settings.quiet)
        printSummary (jobs, (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0, threads, out);

    if (settings.report != nullptr)
        for (auto& job : jobs)
        {
            const bool failed = job->state == JobState::failed;
            settings.report->add (RenderJson::file (job->input.getFullPathName(), job->output, job->sampleRate, job->channels,
                                                    failed ? nullptr : &job->stats, failed ? job->error : juce::String(), job->seconds));
        }

    const bool anyFailed = std::any_of (jobs.begin(), jobs.end(), [] (auto& j) { return j->state == JobState::failed; });
    return anyFailed ? 1 : 0;
}
