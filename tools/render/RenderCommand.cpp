#include "RenderCommand.h"

#include "DemoSignal.h"
#include "OfflineRender.h"
#include "ParameterAssignment.h"
#include "RenderPlot.h"

#include "PluginProcessor.h"
#include "state/StateStream.h"

#include <iomanip>
#include <ostream>

namespace
{
constexpr int usageError = 2, runFailure = 1;
constexpr double demoRate = 48000.0;
constexpr juce::int64 maximumPresetBytes = 16 * 1024 * 1024;

const char* const usage =
    "usage: tarvo2-render [INPUT] OUTPUT.wav [options]\n"
    "  INPUT          WAV, AIFF or FLAC, mono or stereo; without it a built-in demo is rendered\n"
    "  --set NAME=VALUE   set a parameter by ID or name, as a real value (repeatable),\n"
    "                     e.g. --set knob4=1.5  --set \"Heat=1.5\"  --set os=8x  --set \"H1H2 power=on\"\n"
    "  --preset FILE.rcp  load a preset first; --set options apply on top\n"
    "  --float            write 32-bit float WAV (default 24-bit)\n"
    "  --block N          host block size (default 512)\n"
    "  --no-latency-compensation   keep the oversampling delay in the output\n"
    "  --plot FILE.png    draw input and output levels and the gain reduction\n"
    "  --quiet            no progress bar and no summary\n"
    "  --list-params      print the parameters and exit\n";

struct Options
{
    juce::StringArray positional, assignments;
    juce::File preset, plot;
    bool floatOutput = false, compensate = true, quiet = false, listParams = false, help = false;
    int block = 512;
};

juce::File fileFromArgument (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

bool parseArguments (const juce::StringArray& args, Options& o, juce::String& error)
{
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& a = args[i];
        auto next = [&] (juce::String& value)
        {
            if (i + 1 >= args.size())
                return (error = a + " needs a value"), false;
            value = args[++i];
            return true;
        };
        juce::String value;

        if (a == "--set")             { if (! next (value)) return false; o.assignments.add (value); }
        else if (a.startsWith ("--set=")) o.assignments.add (a.fromFirstOccurrenceOf ("=", false, false));
        else if (a == "--preset")     { if (! next (value)) return false; o.preset = fileFromArgument (value); }
        else if (a == "--plot")       { if (! next (value)) return false; o.plot = fileFromArgument (value); }
        else if (a == "--block")
        {
            if (! next (value)) return false;
            if (! value.containsOnly ("0123456789") || value.isEmpty() || value.getIntValue() < 1 || value.getIntValue() > 65536)
                return (error = "--block needs a whole number from 1 to 65536"), false;
            o.block = value.getIntValue();
        }
        else if (a == "--float")      o.floatOutput = true;
        else if (a == "--no-latency-compensation") o.compensate = false;
        else if (a == "--quiet" || a == "-q") o.quiet = true;
        else if (a == "--list-params") o.listParams = true;
        else if (a == "--help" || a == "-h") o.help = true;
        else if (a.startsWith ("-") && a.length() > 1) return (error = "unknown option " + a), false;
        else o.positional.add (a);
    }

    if (! o.listParams && ! o.help && (o.positional.isEmpty() || o.positional.size() > 2))
        return (error = "expected [INPUT] OUTPUT"), false;

    return true;
}

juce::String decibels (float level)
{
    return level > 0.0f ? juce::String (juce::Decibels::gainToDecibels (level, -200.0f), 1) + " dBFS" : "-inf dBFS";
}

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

bool loadPreset (GuipluginAudioProcessor& processor, const juce::File& file, juce::String& error)
{
    if (! file.existsAsFile())
        return (error = "preset not found: " + file.getFullPathName()), false;

    if (file.getSize() > maximumPresetBytes)
        return (error = "preset too large to be a preset: " + file.getFullPathName()), false;

    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes) || ! isCompleteStateStream (bytes.getData(), bytes.getSize()))
        return (error = "cannot parse preset: " + file.getFullPathName()), false;

    processor.setStateInformation (bytes.getData(), (int) bytes.getSize());
    return true;
}

class ProgressBar
{
public:
    ProgressBar (std::ostream& s, bool show) : stream (s), visible (show) {}
    ~ProgressBar() { if (visible && drawn >= 0) stream << "\r" << std::string (60, ' ') << "\r" << std::flush; }

    void update (double fraction)
    {
        const int percent = juce::jlimit (0, 100, (int) (fraction * 100.0));
        if (! visible || percent == drawn)
            return;
        drawn = percent;
        const int filled = percent * 40 / 100;
        stream << "\rrendering [" << std::string ((size_t) filled, '#') << std::string ((size_t) (40 - filled), '.')
               << "] " << std::setw (3) << percent << "%" << std::flush;
    }

private:
    std::ostream& stream;
    bool visible;
    int drawn = -1;
};
} // namespace

int runRenderCommand (const juce::StringArray& args, std::ostream& out, std::ostream& err, bool interactive)
{
    Options o;
    juce::String error;

    auto fail = [&err] (int code, const juce::String& message)
    {
        err << "tarvo2-render: " << message << "\n";
        return code;
    };

    if (! parseArguments (args, o, error))
        return fail (usageError, error + " (see --help)");

    if (o.help)
    {
        out << usage;
        return 0;
    }

    GuipluginAudioProcessor processor;

    if (o.listParams)
    {
        out << describeParameters (processor);
        return 0;
    }

    const bool demo = o.positional.size() == 1;
    const auto outputFile = fileFromArgument (o.positional[o.positional.size() - 1]);
    const auto inputFile = demo ? juce::File() : fileFromArgument (o.positional[0]);

    if (! outputFile.getParentDirectory().isDirectory())
        return fail (runFailure, "output folder does not exist: " + outputFile.getParentDirectory().getFullPathName());
    if (outputFile.isDirectory())
        return fail (runFailure, "output is a folder: " + outputFile.getFullPathName());
    if (o.plot != juce::File() && ! o.plot.getParentDirectory().isDirectory())
        return fail (runFailure, "plot folder does not exist: " + o.plot.getParentDirectory().getFullPathName());

    // Preset first, then every --set on top of it.
    if (o.preset != juce::File() && ! loadPreset (processor, o.preset, error))
        return fail (runFailure, error);

    for (const auto& text : o.assignments)
    {
        ParameterAssignment assignment;
        if (! ParameterAssignment::parse (text, processor, assignment, error))
            return fail (usageError, error);
        assignment.apply();
    }

    juce::AudioFormatManager formats;
    formats.registerFormat (new juce::WavAudioFormat(), true);
    formats.registerFormat (new juce::AiffAudioFormat(), false);
    formats.registerFormat (new juce::FlacAudioFormat(), false);

    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::AudioBuffer<float> demoSignal;
    std::unique_ptr<SampleSource> source;
    int channels = 2;
    double rate = demoRate;

    if (demo)
    {
        demoSignal = makeDemoSignal (demoRate);
        source = std::make_unique<BufferSource> (demoSignal);
    }
    else
    {
        if (! inputFile.existsAsFile())
            return fail (runFailure, "input not found: " + inputFile.getFullPathName());

        reader.reset (formats.createReaderFor (inputFile));
        if (reader == nullptr)
            return fail (runFailure, "cannot read " + inputFile.getFullPathName() + ": not a readable WAV, AIFF or FLAC file");

        channels = (int) reader->numChannels;
        rate = reader->sampleRate;

        if (channels != 1 && channels != 2)
            return fail (runFailure, "unsupported channel count " + juce::String (channels) + " in "
                                         + inputFile.getFileName() + ": only mono and stereo files are processed");
        if (! (rate >= 8000.0 && rate <= 768000.0))
            return fail (runFailure, "unsupported sample rate " + juce::String (rate) + " in " + inputFile.getFileName());
        if (reader->lengthInSamples < 0)
            return fail (runFailure, "cannot read " + inputFile.getFullPathName() + ": bad length");

        source = std::make_unique<ReaderSource> (*reader);
    }

    SafeOutput output (outputFile);
    RenderStats stats;
    {
        auto stream = output.file().createOutputStream();
        if (stream == nullptr)
            return fail (runFailure, "cannot write " + outputFile.getFullPathName());

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (stream.get(), rate, (unsigned int) channels, o.floatOutput ? 32 : 24, {}, 0));
        if (writer == nullptr)
            return fail (runFailure, "cannot write a WAV file at " + juce::String (rate) + " Hz");
        stream.release();   // the writer owns it now

        ProgressBar bar (err, interactive && ! o.quiet && source->length() > (juce::int64) (5.0 * rate));
        RenderOptions options;
        options.blockSize = o.block;
        options.compensateLatency = o.compensate;
        options.progress = [&bar] (double f) { bar.update (f); };

        WriterSink sink (*writer);
        if (! renderOffline (processor, *source, sink, channels, rate, options, stats))
            return fail (runFailure, "writing " + outputFile.getFullPathName() + " failed");

        if (! writer->flush())
            return fail (runFailure, "writing " + outputFile.getFullPathName() + " failed");
    }

    if (! output.commit())
        return fail (runFailure, "cannot move the result into " + outputFile.getFullPathName());

    if (o.plot != juce::File())
    {
        SafeOutput plotOutput (o.plot);
        juce::PNGImageFormat png;
        bool written = false;
        if (auto stream = plotOutput.file().createOutputStream())
            written = png.writeImageToStream (plotRender (stats, rate), *stream) && stream->getStatus().wasOk();
        if (! written || ! plotOutput.commit())
            return fail (runFailure, "cannot write the plot " + o.plot.getFullPathName());
    }

    if (! o.quiet)
    {
        out << (demo ? juce::String ("built-in demo") : inputFile.getFileName()) << " -> " << outputFile.getFileName()
            << "  (" << juce::String (rate, 0) << " Hz, " << (channels == 1 ? "mono" : "stereo") << ", "
            << juce::String ((double) stats.inputSamples / rate, 2) << " s)\n"
            << "  input   peak " << decibels (stats.inputPeak) << "   RMS " << decibels (stats.inputRms()) << "\n"
            << "  output  peak " << decibels (stats.outputPeak) << "   RMS " << decibels (stats.outputRms()) << "\n"
            << "  deepest VCA gain reduction " << juce::String (stats.deepestGainReduction, 1) << " dB\n"
            << "  latency " << stats.latencySamples << " samples"
            << (stats.latencyCompensated ? " (compensated)" : " (not compensated)") << "\n";
        if (o.plot != juce::File())
            out << "  plot    " << o.plot.getFullPathName() << "\n";
    }

    return 0;
}
