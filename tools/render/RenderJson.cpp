/*
 * Builds the machine-readable summary of a render as trees of juce::var and DynamicObject. file()
 * makes one entry per input, holding its figures or only its error. settings() records the
 * processor's parameters and the render options, and document() wraps both and counts the failed
 * entries. write() then turns the result into text for a file or a stream. Levels with no finite
 * value become null, since JSON cannot hold infinities.
 */
#include "RenderJson.h"

#include "FileRender.h"

#include <ostream>

namespace
{
/** A finite number, or null. */
juce::var number (double value)
{
    // NaN or infinite values become a void var, which JSON writes as null.
    return std::isfinite (value) ? juce::var (value) : juce::var();
}

/** A sample level in dBFS, computed as the text summary computes it. */
juce::var sampleLevel (float level)
{
    // Zero gives null instead of the -200 dB floor; any positive level goes through
    // gainToDecibels, so 0.5 gives about -6.02 dBFS.
    return level > 0.0f ? juce::var ((double) juce::Decibels::gainToDecibels (level, -200.0f)) : juce::var();
}

/** A parameter's value to the precision a float holds: 2.3, not 2.299999952316284. */
juce::var parameterValue (float value)
{
    // juce::String formats a float with only the digits it holds. Parsing that text back as a
    // double drops the binary noise that a direct float-to-double conversion would keep.
    return juce::String (value).getDoubleValue();
}

juce::var levels (float peak, float rms, const Loudness& loudness)
{
    auto* o = new juce::DynamicObject();
    o->setProperty ("peakDbfs", sampleLevel (peak));
    o->setProperty ("rmsDbfs", sampleLevel (rms));
    o->setProperty ("loudnessLufs", number (loudness.integrated));
    o->setProperty ("loudnessRangeLu", number (loudness.range));
    // truePeak is a linear ratio converted here, so 0.5 gives 20 * log10 (0.5), about -6.02 dBTP.
    // Zero or below is null because log10 would give minus infinity or NaN.
    o->setProperty ("truePeakDbtp", loudness.truePeak > 0.0 ? number (20.0 * std::log10 (loudness.truePeak)) : juce::var());
    return o;
}
} // namespace

juce::var RenderJson::file (const juce::String& input, const juce::File& output, double sampleRate, int channels,
                            const RenderStats* stats, const juce::String& error, double renderSeconds)
{
    auto* o = new juce::DynamicObject();
    o->setProperty ("input", input);
    o->setProperty ("output", output.getFullPathName());
    // The key is present in every entry: null marks a success, and document() counts failures by
    // it.
    o->setProperty ("error", error.isEmpty() ? juce::var() : juce::var (error));

    // A failed file keeps only its input, output and error, so a reader finds no figures that were
    // never measured.
    if (stats == nullptr || error.isNotEmpty())
        return o;

    o->setProperty ("sampleRate", sampleRate);
    o->setProperty ("channels", channels);
    // Duration from the input's sample count: 441000 samples at 44100 Hz gives 10 seconds. jmax
    // keeps a zero rate from dividing by zero.
    o->setProperty ("seconds", (double) stats->inputSamples / juce::jmax (1.0, sampleRate));
    o->setProperty ("renderSeconds", renderSeconds);
    o->setProperty ("inputLevels", levels (stats->inputPeak, stats->inputRms(), stats->inputLoudness));
    o->setProperty ("outputLevels", levels (stats->outputPeak, stats->outputRms(), stats->outputLoudness));

    auto* reduction = new juce::DynamicObject();
    reduction->setProperty ("vcaDb", (double) stats->deepestVcaReduction);
    reduction->setProperty ("fetDb", (double) stats->deepestFetReduction);
    reduction->setProperty ("totalDb", (double) stats->deepestTotalReduction);
    o->setProperty ("deepestGainReduction", reduction);

    auto* latency = new juce::DynamicObject();
    latency->setProperty ("samples", stats->latencySamples);
    latency->setProperty ("compensated", stats->latencyCompensated);
    o->setProperty ("latency", latency);

    // The block appears only when a loudness match was applied.
    if (stats->loudnessMatch.applied)
    {
        const auto& m = stats->loudnessMatch;
        auto* match = new juce::DynamicObject();
        match->setProperty ("targetLufs", m.target);
        match->setProperty ("truePeakCeilingDbtp", m.ceiling);
        // A silent file has no loudness to match, so the gain it would have wanted is null while
        // the gain used is still reported.
        match->setProperty ("wantedGainDb", m.silent ? juce::var() : juce::var (m.wantedGainDb));
        match->setProperty ("gainDb", m.gainDb);
        match->setProperty ("limitedByCeiling", m.limitedByCeiling);
        auto* limiter = new juce::DynamicObject();
        limiter->setProperty ("limited", m.limited);
        limiter->setProperty ("deepestReductionDb", m.deepestLimitDb);
        limiter->setProperty ("secondsBeyond1Db", m.secondsBeyondOneDb);
        match->setProperty ("limiter", limiter);
        o->setProperty ("loudnessMatch", match);
    }
    return o;
}

juce::var RenderJson::settings (juce::AudioProcessor& configured, const juce::String& preset, const RenderOptions& options)
{
    auto* o = new juce::DynamicObject();
    o->setProperty ("preset", preset.isEmpty() ? juce::var() : juce::var (preset));

    auto* parameters = new juce::DynamicObject();
    // Only ranged parameters are listed, each keyed by its ID.
    for (auto* p : configured.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
        {
            auto* parameter = new juce::DynamicObject();
            parameter->setProperty ("name", ranged->getName (256));
            // getValue is normalised to 0..1, and convertFrom0to1 turns it back into the
            // parameter's own range before rounding to float precision.
            parameter->setProperty ("value", parameterValue (ranged->convertFrom0to1 (ranged->getValue())));
            parameter->setProperty ("text", ranged->getCurrentValueAsText());
            parameters->setProperty (ranged->getParameterID(), parameter);
        }
    o->setProperty ("parameters", parameters);

    juce::Array<juce::var> automation;
    for (const auto& point : options.automation)
    {
        auto* a = new juce::DynamicObject();
        a->setProperty ("time", point.timeText());
        a->setProperty ("parameter", point.parameterId);
        a->setProperty ("value", parameterValue (point.value));
        a->setProperty ("ramp", point.ramp);
        automation.add (a);
    }
    o->setProperty ("automation", automation);
    o->setProperty ("blockSize", options.blockSize);
    o->setProperty ("latencyCompensation", options.compensateLatency);
    o->setProperty ("targetLufs", number (options.targetLoudness));
    // Ceiling and limiter are null unless a loudness target is set.
    o->setProperty ("truePeakCeilingDbtp", options.hasLoudnessTarget() ? juce::var (options.truePeakCeiling) : juce::var());
    o->setProperty ("limiter", options.hasLoudnessTarget() ? juce::var (options.limiter) : juce::var());
    return o;
}

juce::var RenderJson::document (const juce::var& settings, const juce::Array<juce::var>& files)
{
    auto* o = new juce::DynamicObject();
    o->setProperty ("program", "tarvo2-render");
    o->setProperty ("settings", settings);
    o->setProperty ("files", files);
    // Counts the entries whose error is not void; file() leaves it void only when the error string
    // is empty.
    int failed = 0;
    for (const auto& f : files)
        failed += f["error"].isVoid() ? 0 : 1;
    o->setProperty ("failed", failed);
    return o;
}

bool RenderJson::write (const juce::var& document, const juce::String& target, std::ostream& out, juce::String& error)
{
    // A trailing newline so the output ends like a text file.
    const auto text = juce::JSON::toString (document) + "\n";

    if (target == "-")
    {
        // Flushed so the document is complete on the stream before the call returns.
        out << text << std::flush;
        return true;
    }

    // A relative target is resolved from the current directory.
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (target);
    SafeOutput output (file);
    // The text goes to the file SafeOutput hands out, and then commit() is called. If either step
    // fails, error is set and the comma operator returns false.
    if (! output.file().replaceWithText (text, false, false, "\n") || ! output.commit())
        return (error = "cannot write the summary " + file.getFullPathName()), false;
    return true;
}

juce::var RenderJson::withWarnings (juce::var entry, const juce::StringArray& warnings)
{
    // Nothing is added for an empty list or for an entry that is not an object, so the key appears
    // only when there were warnings.
    if (! warnings.isEmpty() && entry.getDynamicObject() != nullptr)
        entry.getDynamicObject()->setProperty ("warnings", juce::var (warnings));
    return entry;
}
