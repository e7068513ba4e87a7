/*
 * Implements the tarvo2-render command line. runRenderCommand parses the arguments into Options
 * and checks how they combine. run then answers help, version and the two listings at once.
 * Otherwise it resolves the preset, guards every output against the files read, and checks the
 * --set values and automation on a processor. It then renders either a batch into a folder, or one
 * input (a file, the standard input or the built-in demo) into one output. A single configure
 * step, preset state then --set values, prepares the main processor and each batch processor
 * alike; exit codes are 0, 1 and 2.
 */
#include "RenderCommand.h"
#include "KeyFile.h"

#include "BatchRender.h"
#include "DemoSignal.h"
#include "FileRender.h"
#include "OfflineRender.h"
#include "OutputGuard.h"
#include "ParameterAssignment.h"
#include "Progress.h"
#include "PresetCatalog.h"
#include "RenderJson.h"
#include "RenderPlot.h"
#include "StandardStreams.h"

#include "PluginProcessor.h"

#include <iostream>
#include <optional>

namespace
{
// 2 marks a command that is wrong (a bad option, outputs that clash with inputs, automation out of
// range); 1 marks a step that failed while running.
constexpr int usageError = 2, runFailure = 1;
// The demo signal is built at this rate, and a demo render processes and reports at it.
constexpr double demoRate = 48000.0;

// Printed by --help, to out.
const char* const usage =
    "usage: tarvo2-render [INPUT] OUTPUT [options]\n"
    "       tarvo2-render --out-dir DIR [--jobs N] [--force] [--format EXT] INPUT... [options]\n"
    "  INPUT          any file libsndfile reads (WAV, RF64, W64, AIFF, CAF, FLAC, Ogg Vorbis, Opus, MP3 ...),\n"
    "                 mono or stereo; without it a built-in demo is rendered\n"
    "  OUTPUT         .wav, .aif, .aiff or .flac: the extension chooses the file type\n"
    "  -              as INPUT: read WAV or FLAC from the standard input; as OUTPUT: write WAV to\n"
    "                 the standard output (the summary then goes to the standard error)\n"
    "  --out-dir DIR  render every INPUT into DIR under its own name, in parallel\n"
    "  --jobs N       files rendered at once (default: the number of cores)\n"
    "  --force        replace existing files in DIR (a single OUTPUT is always replaced)\n"
    "  --format EXT   type of the files in DIR: wav, aif, aiff or flac (default: the input's)\n"
    "  --set NAME=VALUE   set a parameter by ID or name, as a real value, with or without its\n"
    "                     unit (repeatable), e.g. --set knob4=1.5  --set \"Mud Cut=45 Hz\"\n"
    "                     --set \"Output Gain=-6 dB\"  --set os=8x  --set \"H1H2 power=on\"\n"
    "  --preset PRESET    load a preset first, a file or a preset's name (\"Drum Bus Glue\");\n"
    "                     --set options apply on top\n"
    "  --list-presets     print the factory and user presets and exit (--json for JSON)\n"
    "  --key FILE         a side-chain key (mono or stereo, the input's rate; padded with silence):\n"
    "                     both compressors detect on it instead of the input\n"
    "  --bits 16|24       integer samples of 16 or 24 bits (default 24), for WAV, AIFF and FLAC\n"
    "  --dither tpdf|none TPDF dither before integer samples are rounded (default tpdf); digital\n"
    "                     silence stays silent\n"
    "  --float            write 32-bit float samples, WAV only (default 24-bit)\n"
    "  --float64          write 64-bit float samples, WAV only\n"
    "  --at TIME NAME=VALUE   automation: set a parameter at TIME, seconds (1.5) or samples (72000s),\n"
    "                     at that exact sample (repeatable)\n"
    "  --automation FILE  automation from a CSV file: time,parameter,value per line, \",ramp\" at the end\n"
    "                     of a line ramps from that parameter's previous point\n"
    "  --target-lufs L    a gain after the plug-in brings the output's integrated loudness to L LUFS;\n"
    "                     where that would put the true peak above the ceiling, a true-peak limiter follows it\n"
    "  --true-peak-ceiling D   the ceiling for --target-lufs, dBTP (default -1)\n"
    "  --no-limiter       never limit: hold the gain back to the ceiling instead (the output stays quieter)\n"
    "  --json FILE        also write the summary as JSON (- for standard output, instead of the text)\n"
    "  --block N          host block size (default 512)\n"
    "  --no-latency-compensation   keep the oversampling delay in the output\n"
    "  --plot FILE.png    draw input and output levels and the gain reductions (VCA, FET, total)\n"
    "  --quiet            no progress and no summary\n"
    "  --list-params      print the parameters and exit\n"
    "  --version          print the version and exit\n";

// Everything the command line sets, filled by parseArguments before any file is opened or any
// processor exists.
struct Options
{
    juce::StringArray positional, assignments;
    // An empty juce::File means the option was not given; the code compares against juce::File()
    // to test for it.
    juce::File plot, outDir, key;
    juce::String preset;     // a file or a preset's name
    PresetEntry presetEntry; // what it names, once found
    juce::Array<juce::File> automationFiles;
    std::vector<std::pair<juce::String, juce::String>> automationPoints; // --at TIME, NAME=VALUE
    juce::String format, json;
    // compensate starts true, so the latency is compensated unless --no-latency-compensation
    // clears it.
    bool floatOutput = false, float64Output = false, compensate = true, quiet = false, listParams = false, listPresets = false, help = false, version = false, force = false;
    bool jobsGiven = false, ceilingGiven = false, dither = true, ditherGiven = false, noLimiter = false;
    int bits = 0; // 16 or 24 when given
    int block = 512, jobs = juce::SystemStats::getNumCpus();
    // NaN means no --target-lufs was given; the checks use std::isfinite to tell.
    double targetLufs = std::numeric_limits<double>::quiet_NaN(), ceiling = -1.0;

    // float64 comes first, then float, then 16 bits. With no --bits (0), the samples are 24-bit
    // integers. parseArguments rejects --float together with --float64, and --bits with either of
    // them.
    OutputFormat::Samples samples() const
    {
        return float64Output ? OutputFormat::Samples::float64 : floatOutput ? OutputFormat::Samples::float32
                                                            : bits == 16    ? OutputFormat::Samples::integer16
                                                                            : OutputFormat::Samples::integer24;
    }
};

/** A plain decimal number ("-14", "0.5"), nothing else. */
bool parseDecimal (const juce::String& text, double& value)
{
    // The character filter rejects forms that strtod would also accept, such as exponents, "inf"
    // or hex. strtod must then use every character: "1-2" passes the filter but stops at '-', and
    // "." converts nothing, so both fail.
    const auto t = text.trim();
    if (t.isEmpty() || ! t.containsOnly ("-+0123456789."))
        return false;
    const auto* start = t.toRawUTF8();
    char* end = nullptr;
    value = std::strtod (start, &end);
    return end != start && *end == '\0' && std::isfinite (value);
}

// A relative path is taken from the working folder, and an absolute one stays as given.
juce::File fileFromArgument (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

// One pass over the arguments, in order: an option with a value takes the next argument through
// `next`, which moves i past it. A repeated single-value option keeps its last value. The checks
// on how options combine run only after every argument is read.
bool parseArguments (const juce::StringArray& args, Options& o, juce::String& error)
{
    for (int i = 0; i < args.size(); ++i)
    {
        // A lone "-" falls through every test and becomes positional, since it names a standard
        // stream; any other argument starting with '-' that no branch knows is an error.
        const auto& a = args[i];
        // Fails only when the option is the last argument, and the message names that option.
        auto next = [&] (juce::String& value) {
            if (i + 1 >= args.size())
                return (error = a + " needs a value"), false;
            value = args[++i];
            return true;
        };
        juce::String value;

        // Both "--set NAME=VALUE" and "--set=NAME=VALUE" are taken. The second form keeps
        // everything after the first '=', so "--set=Mud Cut=45 Hz" stores "Mud Cut=45 Hz".
        if (a == "--set")
        {
            if (! next (value)) return false;
            o.assignments.add (value);
        }
        else if (a.startsWith ("--set=")) o.assignments.add (a.fromFirstOccurrenceOf ("=", false, false));
        else if (a == "--preset")
        {
            if (! next (value)) return false;
            o.preset = value;
        }
        else if (a == "--key")
        {
            if (! next (value)) return false;
            o.key = fileFromArgument (value);
        }
        else if (a == "--plot")
        {
            if (! next (value)) return false;
            o.plot = fileFromArgument (value);
        }
        else if (a == "--block")
        {
            if (! next (value)) return false;
            // The digit test rejects signs and units such as "-5" or "1k". It lets the empty
            // string through, so isEmpty is tested as well.
            if (! value.containsOnly ("0123456789") || value.isEmpty() || value.getIntValue() < 1 || value.getIntValue() > 65536)
                return (error = "--block needs a whole number from 1 to 65536"), false;
            o.block = value.getIntValue();
        }
        else if (a == "--out-dir")
        {
            if (! next (value)) return false;
            o.outDir = fileFromArgument (value);
        }
        else if (a == "--format")
        {
            if (! next (value)) return false;
            // Leading dots are dropped and the case is folded: "FLAC" and ".Wav" become ".flac"
            // and ".wav".
            o.format = "." + value.trimCharactersAtStart (".").toLowerCase();
            if (! juce::StringArray { ".wav", ".aif", ".aiff", ".flac" }.contains (o.format))
                return (error = "--format takes wav, aif, aiff or flac"), false;
        }
        else if (a == "--jobs" || a == "-j")
        {
            if (! next (value)) return false;
            if (! value.containsOnly ("0123456789") || value.isEmpty() || value.getIntValue() < 1 || value.getIntValue() > 64)
                return (error = "--jobs needs a whole number from 1 to 64"), false;
            o.jobs = value.getIntValue();
            o.jobsGiven = true;
        }
        else if (a == "--at")
        {
            juce::String time;
            // Takes the next two arguments; if either is missing, the --at message replaces the
            // one that next wrote.
            if (! next (time) || ! next (value)) return (error = "--at needs TIME NAME=VALUE"), false;
            // Kept as text; run parses the points against the processor once the processor exists.
            o.automationPoints.emplace_back (time, value);
        }
        else if (a == "--automation")
        {
            if (! next (value)) return false;
            o.automationFiles.add (fileFromArgument (value));
        }
        else if (a == "--json")
        {
            if (! next (value)) return false;
            o.json = value;
        }
        else if (a == "--target-lufs")
        {
            if (! next (value)) return false;
            if (! parseDecimal (value, o.targetLufs) || o.targetLufs < -70.0 || o.targetLufs > 0.0)
                return (error = "--target-lufs needs a loudness from -70 to 0 (LUFS)"), false;
        }
        else if (a == "--true-peak-ceiling")
        {
            if (! next (value)) return false;
            if (! parseDecimal (value, o.ceiling) || o.ceiling < -60.0 || o.ceiling > 0.0)
                return (error = "--true-peak-ceiling needs a level from -60 to 0 (dBTP)"), false;
            // Kept apart from the value, since -1 is also the default and a ceiling without
            // --target-lufs must be refused.
            o.ceilingGiven = true;
        }
        else if (a == "--bits")
        {
            if (! next (value)) return false;
            if (value != "16" && value != "24")
                return (error = "--bits takes 16 or 24"), false;
            o.bits = value.getIntValue();
        }
        else if (a == "--dither")
        {
            if (! next (value)) return false;
            if (value != "none" && value != "tpdf")
                return (error = "--dither takes none or tpdf"), false;
            // The float check below tests ditherGiven rather than dither, because dither is on by
            // default.
            o.dither = value == "tpdf";
            o.ditherGiven = true;
        }
        else if (a == "--no-limiter") o.noLimiter = true;
        else if (a == "--force") o.force = true;
        else if (a == "--float") o.floatOutput = true;
        else if (a == "--float64") o.float64Output = true;
        else if (a == "--no-latency-compensation") o.compensate = false;
        else if (a == "--quiet" || a == "-q") o.quiet = true;
        else if (a == "--list-params") o.listParams = true;
        else if (a == "--list-presets") o.listPresets = true;
        else if (a == "--help" || a == "-h") o.help = true;
        else if (a == "--version") o.version = true;
        else if (a.startsWith ("-") && a.length() > 1) return (error = "unknown option " + a), false;
        else o.positional.add (a);
    }

    // Help, version and the two listings take no inputs or outputs, so the combination checks are
    // skipped for them.
    if (o.listParams || o.listPresets || o.help || o.version)
        return true;

    if (o.floatOutput && o.float64Output)
        return (error = "--float and --float64 exclude each other"), false;
    // Float samples have no bit depth and no dither, so either option beside them is refused.
    if ((o.floatOutput || o.float64Output) && (o.bits != 0 || o.ditherGiven))
        return (error = juce::String (o.bits != 0 ? "--bits" : "--dither") + " goes with integer samples, not with --float or --float64"), false;
    if (o.ceilingGiven && ! std::isfinite (o.targetLufs))
        return (error = "--true-peak-ceiling goes with --target-lufs"), false;
    if (o.noLimiter && ! std::isfinite (o.targetLufs))
        return (error = "--no-limiter goes with --target-lufs"), false;

    // With --out-dir, every positional argument is an input and no OUTPUT is taken.
    if (o.outDir != juce::File())
    {
        if (o.positional.isEmpty())
            return (error = "--out-dir needs at least one INPUT"), false;
        if (o.positional.contains ("-"))
            return (error = "- (the standard input) goes with a single render, not one with --out-dir"), false;
        if (o.plot != juce::File())
            return (error = "--plot draws a single render, not one with --out-dir"), false;
        if (o.key != juce::File())
            return (error = "--key goes with a single render, not one with --out-dir"), false;
        // Float output is WAV only. Without --format, each output keeps its input's type, which
        // the batch render decides.
        if ((o.floatOutput || o.float64Output) && o.format.isNotEmpty() && o.format != ".wav")
            return (error = juce::String (o.float64Output ? "--float64" : "--float") + " needs --format wav"), false;
        return true;
    }

    // Reaching this point means a single render, where these batch options have nothing to act on.
    if (o.jobsGiven || o.force || o.format.isNotEmpty())
        return (error = "--jobs, --force and --format go with --out-dir"), false;

    // One positional argument is OUTPUT alone (the demo); two are INPUT and OUTPUT.
    if (o.positional.isEmpty() || o.positional.size() > 2)
        return (error = "expected [INPUT] OUTPUT"), false;
    // The audio and the JSON summary cannot both go to the standard output.
    if (o.json == "-" && o.positional[o.positional.size() - 1] == "-")
        return (error = "--json - and the OUTPUT - cannot share the standard output"), false;

    return true;
}

// Turns a linear level into text with one decimal: 0.5 gives "-6.0 dBFS", and zero or less gives
// "-inf dBFS".
juce::String decibels (float level)
{
    return level > 0.0f ? juce::String (juce::Decibels::gainToDecibels (level, -200.0f), 1) + " dBFS" : "-inf dBFS";
}

/** Every --set must parse before anything is rendered; applying them is left to `configure`. */
bool checkAssignments (const juce::StringArray& texts, GuipluginAudioProcessor& processor, juce::String& error)
{
    // Each assignment is parsed and dropped. The first failure stops the check, with parse's
    // message left in `error`.
    for (const auto& text : texts)
    {
        ParameterAssignment assignment;
        if (! ParameterAssignment::parse (text, processor, assignment, error))
            return false;
    }
    return true;
}

/** What the true-peak limiter did, or nothing when it did not run. */
juce::String limiterLine (const RenderStats::LoudnessMatch& m)
{
    // Empty when the limiter did not run, so the caller can print the result unconditionally.
    if (! m.limited)
        return {};
    return "  true-peak limiter  deepest " + juce::String (m.deepestLimitDb, 1) + " dB, more than 1 dB for "
           + juce::String (m.secondsBeyondOneDb, 2) + " s\n";
}

/** No output (audio, plot or summary) may replace a file the render reads. */
bool checkOutputs (const Options& o, juce::String& error)
{
    // Every file the render reads is registered first, then each output is checked against them.
    // In a single render the last positional argument is the output, so inputs counts one fewer;
    // for the demo that is 0. Standard streams are not files and are skipped.
    OutputGuard guard;
    const bool batch = o.outDir != juce::File();
    const int inputs = batch ? o.positional.size() : o.positional.size() - 1;
    for (int i = 0; i < inputs; ++i)
        if (! StandardStreams::isStream (o.positional[i]))
            guard.read (fileFromArgument (o.positional[i]), "input");
    guard.read (o.key, "key");
    guard.read (o.presetEntry.file, "preset");
    for (const auto& file : o.automationFiles)
        guard.read (file, "automation file");

    // The plot is listed even when it was not given; empty entries are skipped in the check below.
    juce::Array<juce::File> outputs { o.plot };
    if (o.json.isNotEmpty() && o.json != "-")
        outputs.add (fileFromArgument (o.json));
    if (! batch && ! StandardStreams::isStream (o.positional[o.positional.size() - 1]))
        outputs.add (fileFromArgument (o.positional[o.positional.size() - 1]));

    // Batch outputs are computed with batchOutputFile from the same folder and extension settings
    // the batch uses, so an output that would land on an input is caught before rendering.
    BatchSettings folder;
    folder.outputFolder = o.outDir;
    folder.outputExtension = o.format;
    for (int i = 0; batch && i < inputs; ++i)
        outputs.add (batchOutputFile (fileFromArgument (o.positional[i]), folder));

    for (const auto& output : outputs)
        if (output != juce::File() && ! guard.check (output, error))
            return false;
    return true;
}

/** A summary entry names the standard output "-", not the file the audio passed through. */
juce::var toStandardOutput (juce::var entry, bool toStream)
{
    // When the audio goes to the standard output, the render wrote to a spool file; the entry
    // names "-" instead of that spool.
    if (toStream && entry.getDynamicObject() != nullptr)
        entry.getDynamicObject()->setProperty ("output", "-");
    return entry;
}

/** One render, its options parsed; `audioOut` gets the output's samples when it is "-". */
int run (Options& o, std::ostream& out, std::ostream& err, bool interactive, std::istream& in, std::ostream& audioOut)
{
    juce::String error;

    // Every error line starts with the program name. The lambda returns the exit code so that
    // callers can return its result directly.
    auto fail = [&err] (int code, const juce::String& message) {
        err << "tarvo2-render: " << message << "\n";
        return code;
    };

    if (o.help)
    {
        out << usage;
        return 0;
    }
    if (o.version)
    {
        out << "tarvo2-render " << TARVO2_VERSION << "\n";
        return 0;
    }

    // The parameters come from a processor made with no presets, the same kind a render uses.
    if (o.listParams)
    {
        // Listing writes nothing, not even the preset folder a plug-in instance would make.
        GuipluginAudioProcessor sheet (GuipluginAudioProcessor::Presets::none);
        out << describeParameters (sheet);
        return 0;
    }

    if (o.listPresets)
    {
        const auto presets = PresetCatalog::list();
        // Text unless --json is given; with --json, the list goes to that file or, for "-", to
        // out.
        if (o.json.isEmpty())
            return (out << PresetCatalog::describe (presets)), 0;
        if (! RenderJson::write (PresetCatalog::toJson (presets), o.json, out, error))
            return fail (runFailure, error);
        return 0;
    }

    // The preset is resolved before checkOutputs, so a preset file is among the files that no
    // output may replace.
    if (o.preset.isNotEmpty() && ! PresetCatalog::find (o.preset, o.presetEntry, error))
        return fail (runFailure, error);
    // An output that would replace an input, the key, the preset or an automation file is a usage
    // error.
    if (! checkOutputs (o, error))
        return fail (usageError, error);

    // Presets are read, never written: no preset folder is made for a render.
    GuipluginAudioProcessor processor (GuipluginAudioProcessor::Presets::none);

    // Settings are checked once here; every processor that renders gets them the same way.
    juce::MemoryBlock presetBytes;
    // Captures presetBytes and o by reference: the bytes are filled below before configure first
    // runs, and the batch render calls its copy once per processor. Preset state goes in first so
    // that the --set values apply on top of it. Parse errors are ignored here because
    // checkAssignments has already parsed the same texts against a processor of the same type.
    auto configure = [&presetBytes, &o] (GuipluginAudioProcessor& p) {
        if (! presetBytes.isEmpty())
            p.setStateInformation (presetBytes.getData(), (int) presetBytes.getSize());

        for (const auto& text : o.assignments)
        {
            ParameterAssignment assignment;
            juce::String ignored;
            if (ParameterAssignment::parse (text, p, assignment, ignored))
                assignment.apply();
        }
    };

    // Everything given on the command line is checked before anything is written.
    if (o.preset.isNotEmpty() && ! PresetCatalog::load (o.presetEntry, presetBytes, error))
        return fail (runFailure, error);
    // A bad --set is a usage error, while a preset that cannot be loaded, checked just before, is
    // a run failure; both stop the command before anything is written.
    if (! checkAssignments (o.assignments, processor, error))
        return fail (usageError, error);

    RenderOptions options;
    options.blockSize = o.block;
    options.compensateLatency = o.compensate;
    options.targetLoudness = o.targetLufs;
    options.truePeakCeiling = o.ceiling;
    options.limiter = ! o.noLimiter;

    // Each --at point is parsed against the processor's parameters, and origin records which
    // option it came from.
    for (const auto& [time, assignment] : o.automationPoints)
    {
        AutomationPoint point;
        if (! AutomationPoint::parse (time, assignment, false, processor, point, error))
            return fail (usageError, "--at " + time + " " + assignment + ": " + error);
        point.origin = "--at " + time;
        options.automation.push_back (point);
    }
    // Points from files are appended after the --at points, one file after another in command-line
    // order.
    for (const auto& file : o.automationFiles)
        if (! loadAutomationFile (file, processor, options.automation, error))
            return fail (usageError, error);

    const bool jsonToOutput = o.json == "-";
    const bool quiet = o.quiet || jsonToOutput; // standard output holds the JSON alone
    // The summary folder is checked before rendering, so a missing folder fails before the work is
    // done rather than after it.
    if (o.json.isNotEmpty() && ! jsonToOutput && ! fileFromArgument (o.json).getParentDirectory().isDirectory())
        return fail (runFailure, "summary folder does not exist: " + fileFromArgument (o.json).getParentDirectory().getFullPathName());

    // The main processor is configured before the settings report is taken, so the report shows
    // the preset and the --set values.
    configure (processor);
    const auto settingsReport = RenderJson::settings (processor, o.preset.isEmpty() ? juce::String() : o.presetEntry.description(), options);
    settingsReport.getDynamicObject()->setProperty ("samples", OutputFormat::describe (o.samples(), o.dither));
    // Without --json this just returns true. A failed write is reported to err and returns false,
    // which callers turn into runFailure.
    auto writeReport = [&] (const juce::Array<juce::var>& files) {
        juce::String problem;
        if (o.json.isEmpty() || RenderJson::write (RenderJson::document (settingsReport, files), o.json, out, problem))
            return true;
        err << "tarvo2-render: " << problem << "\n";
        return false;
    };

    // Batch mode: the folder is made if it is missing, and per-file results collect in `files`.
    // The batch's exit code stands unless writing the report fails.
    if (o.outDir != juce::File())
    {
        if (! o.outDir.isDirectory() && ! o.outDir.createDirectory())
            return fail (runFailure, "cannot create the output folder " + o.outDir.getFullPathName());

        juce::Array<juce::var> files;
        BatchSettings batch;
        for (const auto& path : o.positional)
            batch.inputs.add (fileFromArgument (path));
        batch.outputFolder = o.outDir;
        batch.outputExtension = o.format;
        batch.jobs = o.jobs;
        batch.replaceExisting = o.force;
        batch.samples = o.samples();
        batch.dither = o.dither;
        batch.quiet = quiet;
        batch.options = options;
        // Each processor in the batch is configured through this same lambda.
        batch.configure = configure;
        batch.report = &files;
        const int code = runBatchRender (batch, out, err, interactive);
        return writeReport (files) ? code : runFailure;
    }

    // A single positional argument means there is no INPUT, hence the demo.
    const bool demo = o.positional.size() == 1;
    const bool fromStream = ! demo && StandardStreams::isStream (o.positional[0]);
    const bool toStream = StandardStreams::isStream (o.positional[o.positional.size() - 1]);
    // The standard input is first copied into a spool file, since input.open reads a file. The
    // output is rendered into a ".wav" spool and copied to audioOut near the end, which is why "-"
    // as OUTPUT always gets WAV.
    std::optional<StandardStreams::Spool> inputSpool, outputSpool;
    if (fromStream)
    {
        inputSpool.emplace (".input");
        if (! StandardStreams::copyIn (in, inputSpool->file, error))
            return fail (runFailure, error);
    }
    if (toStream)
        outputSpool.emplace (".wav");
    const auto outputFile = toStream ? outputSpool->file : fileFromArgument (o.positional[o.positional.size() - 1]);
    const auto inputFile = demo ? juce::File() : fromStream ? inputSpool->file
                                                            : fileFromArgument (o.positional[0]);
    const auto inputName = demo ? juce::String ("built-in demo") : fromStream ? juce::String ("-")
                                                                              : inputFile.getFullPathName();

    OutputFormat format;
    // forFile picks the file type from the output's extension; a failure here counts as a usage
    // error.
    if (! OutputFormat::forFile (outputFile, o.samples(), format, error))
        return fail (usageError, error);
    format.dither = o.dither;

    // These path checks run before any input is opened, so a bad output path fails without reading
    // anything.
    if (! outputFile.getParentDirectory().isDirectory())
        return fail (runFailure, "output folder does not exist: " + outputFile.getParentDirectory().getFullPathName());
    if (outputFile.isDirectory())
        return fail (runFailure, "output is a folder: " + outputFile.getFullPathName());
    if (o.plot != juce::File() && ! o.plot.getParentDirectory().isDirectory())
        return fail (runFailure, "plot folder does not exist: " + o.plot.getParentDirectory().getFullPathName());

    // A file that fails is named in the summary too.
    auto fileFailure = [&] (const juce::String& message) {
        // The summary entry for a failed file has zero rate and channels, no stats and the
        // message.
        writeReport ({ toStandardOutput (RenderJson::file (inputName, outputFile, 0.0, 0, nullptr, message, 0.0), toStream) });
        return fail (runFailure, message);
    };

    RenderInput input;
    juce::AudioBuffer<float> demoSignal;
    std::unique_ptr<BufferSource> demoSource;
    SampleSource* source = nullptr;
    // The demo's shape is stereo at demoRate; an opened input replaces both values.
    int channels = 2;
    double rate = demoRate;

    if (demo)
    {
        demoSignal = makeDemoSignal (demoRate);
        demoSource = std::make_unique<BufferSource> (demoSignal);
        source = demoSource.get();
    }
    else
    {
        if (! input.open (inputFile, error))
            return fileFailure (error);
        channels = input.channels;
        rate = input.sampleRate;
        source = input.source.get();
        if (fromStream)
            input.warnings.clear(); // a WAV written into a pipe cannot say its length in its header
    }

    // The key is opened at the input's rate and length. key.useIn then adds it to the options the
    // render receives.
    KeyFile key;
    if (o.key != juce::File())
    {
        if (! key.open (o.key, rate, source->length(), error))
            return fileFailure (error);
        key.useIn (options);
    }

    // Automation that would never happen is a mistake in the command, not a render to make.
    if (! automationFits (options.automation, source->length(), rate, error))
        return fail (usageError, error);

    // Warnings from the input and the key go to err now, and again in the text summary and the
    // JSON report.
    juce::StringArray warnings (input.warnings);
    warnings.addArray (key.file.warnings);
    for (const auto& warning : warnings)
        err << "tarvo2-render: warning: " << warning << "\n";

    RenderStats stats;
    // The elapsed time covers the render alone, not opening files or writing the plot.
    const auto started = juce::Time::getMillisecondCounterHiRes();
    {
        // The bar shows only on an interactive, non-quiet run longer than five seconds: at 48 kHz,
        // more than 240000 samples. The inner block ends the bar, erasing its line, before
        // anything else is printed.
        ProgressBar bar (err, interactive && ! quiet && source->length() > (juce::int64) (5.0 * rate));
        // The trace is kept only when a plot will be drawn from it.
        options.keepTrace = o.plot != juce::File();
        options.progress = [&bar] (double f) { bar.update (f); };

        if (! renderToFile (processor, *source, channels, rate, outputFile, format, true, options, stats, error))
            return fileFailure (error);
    }
    const auto seconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;

    // Integer samples stop at full scale: say so, since the file no longer holds what the
    // plug-in played (the render itself succeeded).
    if (! format.floatSamples() && stats.outputPeak > 1.0f)
        err << "tarvo2-render: warning: " << outputFile.getFullPathName() << " clips: the output peaks at +"
            << decibels (stats.outputPeak) << ", above full scale (use --float, or lower Output Gain)\n";

    if (o.plot != juce::File())
    {
        // The PNG goes through SafeOutput and counts as written only if the image write, the
        // stream status and commit all succeed.
        SafeOutput plotOutput (o.plot);
        juce::PNGImageFormat png;
        bool written = false;
        if (auto stream = plotOutput.file().createOutputStream())
            written = png.writeImageToStream (plotRender (stats, rate), *stream) && stream->getStatus().wasOk();
        if (! written || ! plotOutput.commit())
            return fail (runFailure, "cannot write the plot " + o.plot.getFullPathName());
    }

    if (! quiet)
    {
        // This text goes to out, which runRenderCommand points at the standard error when the
        // audio takes the standard output. The duration is inputSamples over rate: 96000 samples
        // at 48000 Hz print as "2.00 s".
        out << (demo ? juce::String ("built-in demo") : fromStream ? juce::String ("standard input")
                                                                   : inputFile.getFileName())
            << " -> "
            << (toStream ? juce::String ("standard output") : outputFile.getFileName())
            << "  (" << juce::String (rate, 0) << " Hz, " << (channels == 1 ? "mono" : "stereo") << ", "
            << juce::String ((double) stats.inputSamples / rate, 2) << " s)\n"
            << "  input   peak " << decibels (stats.inputPeak) << "   RMS " << decibels (stats.inputRms()) << "\n"
            << "  output  peak " << decibels (stats.outputPeak) << "   RMS " << decibels (stats.outputRms()) << "\n"
            << "  input   loudness " << stats.inputLoudness.integratedText() << " LUFS   range "
            << stats.inputLoudness.rangeText() << " LU   true peak " << stats.inputLoudness.truePeakText() << " dBTP\n"
            << "  output  loudness " << stats.outputLoudness.integratedText() << " LUFS   range "
            << stats.outputLoudness.rangeText() << " LU   true peak " << stats.outputLoudness.truePeakText() << " dBTP\n"
            << "  deepest gain reduction  VCA (Pop) " << juce::String (stats.deepestVcaReduction, 1) << " dB   FET (Crush) "
            << juce::String (stats.deepestFetReduction, 1) << " dB   total " << juce::String (stats.deepestTotalReduction, 1) << " dB\n"
            << "  latency " << stats.latencySamples << " samples"
            << (stats.latencyCompensated ? " (compensated)" : " (not compensated)") << "\n";
        out << "  samples " << format.samplesText() << "\n";
        // Printed only when a loudness target was applied; with a silent output, no gain is set.
        if (const auto& m = stats.loudnessMatch; m.applied)
        {
            out << "  loudness target " << juce::String (m.target, 1) << " LUFS, true-peak ceiling " << juce::String (m.ceiling, 1) << " dBTP: ";
            if (m.silent)
                out << "no loudness to match, gain 0.0 dB\n";
            else
                out << "gain " << juce::String (m.gainDb, 1) << " dB"
                    << (m.limitedByCeiling ? " (held back by the ceiling from " + juce::String (m.wantedGainDb, 1) + " dB)" : juce::String()) << "\n"
                    << limiterLine (m);
        }
        if (stats.keyed)
            out << "  key     " << o.key.getFileName() << " (" << (key.file.channels == 1 ? "mono" : "stereo")
                << "), which both compressors detect on\n";
        if (! options.automation.empty())
            out << "  automation " << (int) options.automation.size() << (options.automation.size() == 1 ? " point" : " points") << "\n";
        if (o.plot != juce::File())
            out << "  plot    " << o.plot.getFullPathName() << "\n";
        for (const auto& warning : warnings)
            out << "  warning " << warning << "\n";
    }

    // The audio reaches the standard output only after the summary, which in that case went to
    // err.
    if (toStream && ! StandardStreams::copyOut (outputFile, audioOut, error))
        return fail (runFailure, error);

    // The JSON entry carries the same warnings; a failed write turns a finished render into
    // runFailure.
    if (! writeReport ({ toStandardOutput (RenderJson::withWarnings (RenderJson::file (inputName, outputFile, rate, channels, &stats, {}, seconds), warnings), toStream) }))
        return runFailure;

    return 0;
}
} // namespace

// Entry point. `in` may be null, in which case the standard input is read.
int runRenderCommand (const juce::StringArray& args, std::ostream& out, std::ostream& err, bool interactive, std::istream* in)
{
    Options o;
    juce::String error;
    // Any argument error is a usage error, printed with a pointer to --help.
    if (! parseArguments (args, o, error))
    {
        err << "tarvo2-render: " << error << " (see --help)\n";
        return usageError;
    }

    // With the samples on the standard output, every message goes to the standard error.
    const bool toStream = o.outDir == juce::File() && ! o.positional.isEmpty() && StandardStreams::isStream (o.positional[o.positional.size() - 1]);
    // Only a single render can write its audio to "-", since batch mode takes no OUTPUT. In that
    // case messages and the summary go to err, while out is still passed as audioOut for the
    // samples.
    return run (o, toStream ? err : out, err, interactive, in != nullptr ? *in : std::cin, out);
}
