#include "FileRender.h"

#include "InterruptCleanup.h"
#include "loudness/LoudnessDelivery.h"

namespace
{
/** While it lives, `file` is removed if the program is interrupted. Released only on the way
    out: after a move the name is gone, so a late interrupt removes nothing. */
struct Watch
{
    explicit Watch (const juce::File& file) : slot (InterruptCleanup::watch (file)) {}
    ~Watch() { InterruptCleanup::release (slot); }
    int slot;
};

/** Progress of one pass, reported as a part of the whole. */
std::function<void (double)> scaledProgress (const RenderOptions& options, double from, double to)
{
    if (! options.progress)
        return {};
    return [progress = options.progress, from, to] (double f) { progress (from + (to - from) * f); };
}
} // namespace

bool RenderInput::open (const juce::File& file, juce::String& error)
{
    if (! file.existsAsFile())
        return (error = "input not found: " + file.getFullPathName()), false;

    source = SoundFileSource::open (file, error);
    if (source == nullptr)
        return false;

    channels = source->channels();
    sampleRate = source->sampleRate();

    if (channels != 1 && channels != 2)
    {
        error = "unsupported channel count " + juce::String (channels) + " in " + file.getFileName()
                + ": only mono and stereo files are processed";
        return false;
    }
    if (! (sampleRate >= 8000.0 && sampleRate <= 768000.0))
        return (error = "unsupported sample rate " + juce::String (sampleRate) + " in " + file.getFileName()), false;

    if (source->headerLength() > source->length())
        warnings.add (file.getFullPathName() + " is shorter than its header says: " + secondsText (source->length(), sampleRate)
                      + " of " + secondsText (source->headerLength(), sampleRate) + " are there, rendered as far as they go");
    return true;
}

bool automationFits (const std::vector<AutomationPoint>& points, juce::int64 length, double sampleRate, juce::String& error)
{
    for (const auto& point : points)
        // A ramp may end with the input (it is heard all the way there); a point at the end
        // or later sets its value after the last sample.
        if (const auto at = point.sampleAt (sampleRate); at > length || (at == length && ! point.ramp))
        {
            error = point.origin + ": " + point.timeText() + " is past the end of the input (" + secondsText (length, sampleRate)
                    + ", " + juce::String (length) + " samples)";
            return false;
        }
    return true;
}

juce::String secondsText (juce::int64 samples, double sampleRate)
{
    return juce::String ((double) samples / sampleRate, 2) + " s";
}

RenderStats::LoudnessMatch matchLoudness (const Loudness& measured, double target, double ceiling)
{
    RenderStats::LoudnessMatch match;
    match.applied = true;
    match.target = target;
    match.ceiling = ceiling;

    if (! std::isfinite (measured.integrated))
    {
        match.silent = true; // silence, or too short to have a loudness: left as it is
        return match;
    }

    match.wantedGainDb = target - measured.integrated;
    match.gainDb = match.wantedGainDb;

    if (measured.truePeak > 0.0)
    {
        const double headroom = ceiling - 20.0 * std::log10 (measured.truePeak);
        if (match.gainDb > headroom)
            match.gainDb = headroom, match.limitedByCeiling = true;
    }
    return match;
}

bool renderToFile (GuipluginAudioProcessor& processor, SampleSource& source, int channels, double sampleRate,
                   const juce::File& target, const OutputFormat& format, bool replaceExisting,
                   const RenderOptions& options, RenderStats& stats, juce::String& error)
{
    auto alreadyThere = [&] {
        if (replaceExisting || ! target.exists())
            return false;
        error = target.getFullPathName() + " already exists (--force replaces it)";
        return true;
    };

    if (alreadyThere())
        return false;

    SafeOutput output (target);
    Watch watchOutput (output.file());

    auto sink = format.createSink (output.file(), sampleRate, channels, source.length(), error);
    if (sink == nullptr)
        return false;

    bool rendered = false;
    auto failed = [&] (const SampleSource& from, const SampleSink& to) {
        if (from.problem.isNotEmpty())
            error = from.problem;
        else
            error = "writing " + target.getFullPathName() + " failed" + (to.problem.isNotEmpty() ? " (" + to.problem + ")" : juce::String());
        return false;
    };

    if (! options.hasLoudnessTarget())
    {
        rendered = renderOffline (processor, source, *sink, channels, sampleRate, options, stats);
        if (! rendered)
            return failed (source, *sink);
    }
    else
    {
        // First pass: the plug-in's output, unclipped, into a float file of no size limit.
        juce::TemporaryFile intermediate (target.withFileExtension (".w64"), juce::TemporaryFile::useHiddenFile);
        Watch watchIntermediate (intermediate.getFile());
        {
            auto floatSink = SoundFileSink::create (intermediate.getFile(), SF_FORMAT_W64 | SF_FORMAT_FLOAT, sampleRate, channels, error);
            if (floatSink == nullptr)
                return false;

            auto firstPass = options;
            firstPass.progress = scaledProgress (options, 0.0, 0.8);
            if (! renderOffline (processor, source, *floatSink, channels, sampleRate, firstPass, stats) || ! floatSink->close())
                return failed (source, *floatSink);
        }

        // Then that file, with the gain (and the limiter where the ceiling needs it), into the output.
        auto renderedSamples = SoundFileSource::open (intermediate.getFile(), error);
        if (renderedSamples == nullptr)
            return false;
        if (! LoudnessDelivery::deliver (*renderedSamples, *sink, channels, sampleRate, options, scaledProgress (options, 0.8, 1.0), stats))
            return failed (*renderedSamples, *sink);
        rendered = true;
    }

    // The sink hands its last samples to libsndfile as it closes: a failed write may show only here.
    if (! sink->close() || ! format.holdsWholeFile (output.file(), stats.outputSamples))
        return failed (source, *sink);

    // Another render may have created the target meanwhile; it is not replaced either.
    if (alreadyThere())
        return false;

    if (! output.commit())
        return (error = "cannot move the result into " + target.getFullPathName()), false;

    return rendered;
}
