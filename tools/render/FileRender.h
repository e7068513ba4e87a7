#pragma once

#include "OfflineRender.h"
#include "OutputFormat.h"
#include "SoundFile.h"

#include <memory>

/** Seconds with two decimals and the unit: "6.00 s". */
juce::String secondsText (juce::int64 samples, double sampleRate);

/** False, naming the first point that falls past the last sample of an input of `length`
    samples, where it would never happen (a ramp may end exactly at the end). */
bool automationFits (const std::vector<AutomationPoint>& points, juce::int64 length, double sampleRate, juce::String& error);

/** An input file opened for rendering, with the checks every render makes on it. */
struct RenderInput
{
    std::unique_ptr<SoundFileSource> source;
    int channels = 0;
    double sampleRate = 0.0;
    juce::StringArray warnings; // what the render goes on despite, one line each

    /** Opens any file libsndfile reads, mono or stereo, 8 kHz to 768 kHz. On failure returns
        false with a one-line reason. A file shorter than its header says is rendered as far as
        it goes, with a warning. */
    bool open (const juce::File& file, juce::String& error);
};

/** Renders `source` through `processor` into `target`, written as `format`. The samples go
    to a hidden temporary file beside the target, which is moved into place only when the
    render is complete, so a failure never leaves a partial file. Without `replaceExisting`
    an existing target is left as it is and the render fails.

    With a loudness target in `options` the plug-in's output goes to a hidden float file beside
    the target while its loudness and true peak are measured, then that file is brought to the
    target in the target file by LoudnessDelivery (a gain, and the true-peak limiter where the
    ceiling needs it), and the output's figures in `stats` are those of the file written. */
bool renderToFile (GuipluginAudioProcessor& processor, SampleSource& source, int channels, double sampleRate,
                   const juce::File& target, const OutputFormat& format, bool replaceExisting,
                   const RenderOptions& options, RenderStats& stats, juce::String& error);

/** The gain that brings `measured` to `target` LUFS without its true peak exceeding `ceiling`
    dBTP. */
RenderStats::LoudnessMatch matchLoudness (const Loudness& measured, double target, double ceiling);

/** Writes through a temporary file beside the target, moved into place only when complete. */
class SafeOutput
{
public:
    explicit SafeOutput (const juce::File& target) : temporary (target, juce::TemporaryFile::useHiddenFile) {}

    juce::File file() const { return temporary.getFile(); }
    bool commit() { return temporary.overwriteTargetFileWithTemporary(); }

private:
    juce::TemporaryFile temporary;
};
