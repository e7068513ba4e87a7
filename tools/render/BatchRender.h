#pragma once

#include "OfflineRender.h"
#include "OutputFormat.h"

#include <functional>
#include <iosfwd>

/** Several input files rendered with the same settings into one folder, in parallel. */
struct BatchSettings
{
    juce::Array<juce::File> inputs;
    juce::File outputFolder;
    juce::String outputExtension; // with the dot; empty keeps each input's own extension
    int jobs = 1;
    bool replaceExisting = false, quiet = false;
    OutputFormat::Samples samples = OutputFormat::Samples::integer24;
    bool dither = true; // for integer samples
    RenderOptions options;

    /** When set, gets every file's entry of the machine-readable summary, in input order. */
    juce::Array<juce::var>* report = nullptr;

    /** Gives a freshly made processor the render's settings (preset, then parameters). */
    std::function<void (GuipluginAudioProcessor&)> configure;
};

/** Where the batch writes `input`: in the output folder under the input's name, with the
    batch's extension, else the input's own when it can be written, else .wav. */
juce::File batchOutputFile (const juce::File& input, const BatchSettings& settings);

/** Renders every input on up to `jobs` threads, each with its own processor, so memory grows
    with the number of jobs and not with the number of files. A file that fails is reported on
    one line of `err` and the others go on. On a terminal (`interactive`) `err` shows one
    progress line per file being rendered; `out` gets the summary table. Returns 0 when every
    file was rendered, 1 otherwise. */
int runBatchRender (const BatchSettings& settings, std::ostream& out, std::ostream& err, bool interactive);
