#include "FileRender.h"

#include "InterruptCleanup.h"

bool RenderInput::open (const juce::File& file, juce::String& error)
{
    if (! file.existsAsFile())
        return (error = "input not found: " + file.getFullPathName()), false;

    juce::AudioFormatManager formats;
    formats.registerFormat (new juce::WavAudioFormat(), true);
    formats.registerFormat (new juce::AiffAudioFormat(), false);
    formats.registerFormat (new juce::FlacAudioFormat(), false);

    reader.reset (formats.createReaderFor (file));
    if (reader == nullptr)
        return (error = "cannot read " + file.getFullPathName() + ": not a readable WAV, AIFF or FLAC file"), false;

    channels = (int) reader->numChannels;
    sampleRate = reader->sampleRate;

    if (channels != 1 && channels != 2)
    {
        error = "unsupported channel count " + juce::String (channels) + " in " + file.getFileName()
                + ": only mono and stereo files are processed";
        return false;
    }
    if (! (sampleRate >= 8000.0 && sampleRate <= 768000.0))
        return (error = "unsupported sample rate " + juce::String (sampleRate) + " in " + file.getFileName()), false;
    if (reader->lengthInSamples < 0)
        return (error = "cannot read " + file.getFullPathName() + ": bad length"), false;

    return true;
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

    // Released only on the way out: after the move its name is gone, so a late interrupt
    // removes nothing.
    struct Watch
    {
        int slot;
        ~Watch() { InterruptCleanup::release (slot); }
    };
    Watch watch { InterruptCleanup::watch (output.file()) };
    {
        auto stream = output.file().createOutputStream();
        if (stream == nullptr)
            return (error = "cannot write " + target.getFullPathName()), false;

        auto writer = format.createWriter (stream.get(), sampleRate, channels, error);
        if (writer == nullptr)
            return false;
        stream.release(); // the writer owns it now

        WriterSink sink (*writer);
        const bool rendered = renderOffline (processor, source, sink, channels, sampleRate, options, stats);
        writer.reset(); // finishes the header and closes the file

        if (! rendered || ! format.holdsWholeFile (output.file(), stats.outputSamples))
            return (error = "writing " + target.getFullPathName() + " failed"), false;
    }

    // Another render may have created the target meanwhile; it is not replaced either.
    if (alreadyThere())
        return false;

    if (! output.commit())
        return (error = "cannot move the result into " + target.getFullPathName()), false;

    return true;
}
