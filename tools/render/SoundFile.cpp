/*
 * Reads and writes audio files through libsndfile. SoundFileSource opens a file and estimates from
 * libsndfile's log how long a cut-short WAV or AIFF was meant to be. It serves blocks at any
 * position from a read-ahead cache, de-interleaving them into an AudioBuffer. SoundFileSink checks
 * the format before creating a file and interleaves each block, converting PCM encodings to
 * left-aligned integers with optional dither. It writes in large batches, and flush() and close()
 * push out what is pending under a sticky failure flag.
 */
#include "SoundFile.h"

#include <algorithm>
#include <cmath>

namespace
{
juce::String formatName (int format, int mask)
{
    // Only the bits selected by mask are described; when libsndfile has no name for them, their
    // hex value is shown.
    SF_FORMAT_INFO described {};
    described.format = format & mask;
    if (sf_command (nullptr, SFC_GET_FORMAT_INFO, &described, sizeof (described)) == 0 && described.name != nullptr)
        return juce::String (described.name);
    return juce::String::toHexString (format & mask);
}

/** The frames a WAV's or AIFF's header promises. libsndfile reads a file cut short as far as
    it goes, and notes the sample chunk's size in its log as "data : 1728000 (should be 49920)"
    ("SSND" in an AIFF, whose chunk starts with 8 bytes of offsets). */
juce::int64 framesTheHeaderPromises (SNDFILE* handle, juce::int64 framesPresent)
{
    char log[8192] {};
    sf_command (handle, SFC_GET_LOG_INFO, log, sizeof (log));
    for (auto line : juce::StringArray::fromLines (juce::String (log)))
    {
        line = line.trim();
        const bool aiff = line.startsWith ("SSND :");
        if (! (aiff || line.startsWith ("data :")) || ! line.contains ("(should be "))
            continue;

        // Both figures are byte counts, so their ratio scales the frames present. With the log
        // line above and 12480 frames present, 12480 * 1728000 / 49920 gives 432000. An AIFF's 8
        // offset bytes are removed from both figures first.
        const auto header = line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue() - (aiff ? 8 : 0);
        const auto present = line.fromFirstOccurrenceOf ("(should be ", false, false).getLargeIntValue() - (aiff ? 8 : 0);
        // Only a header promising more than is present counts. Any other line, or none at all,
        // leaves the count as read.
        if (header > present && present > 0)
            return (juce::int64) ((double) framesPresent * (double) header / (double) present);
    }
    return framesPresent;
}
} // namespace

std::unique_ptr<SoundFileSource> SoundFileSource::open (const juce::File& file, juce::String& error)
{
    // Owned from the start so that an early return with an open handle closes it through the
    // destructor.
    std::unique_ptr<SoundFileSource> source (new SoundFileSource());
    source->file = file;
    source->handle = sf_open (file.getFullPathName().toRawUTF8(), SFM_READ, &source->info);

    if (source->handle == nullptr)
    {
        error = "cannot read " + file.getFullPathName() + ": not a readable audio file (" + juce::String (sf_strerror (nullptr)).trim() + ")";
        return nullptr;
    }

    // A negative count or SF_COUNT_MAX means libsndfile could not tell the length.
    if (source->info.frames < 0 || source->info.frames == SF_COUNT_MAX)
    {
        error = "cannot read " + file.getFullPathName() + ": its length is unknown";
        return nullptr;
    }

    source->declaredFrames = framesTheHeaderPromises (source->handle, source->length());

    // Float files are read as they are, whatever their level; integer ones scaled to +-1.
    sf_command (source->handle, SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
    return source;
}

SoundFileSource::~SoundFileSource()
{
    if (handle != nullptr)
        sf_close (handle);
}

juce::String SoundFileSource::typeName() const
{
    return formatName (info.format, SF_FORMAT_TYPEMASK) + ", " + formatName (info.format, SF_FORMAT_SUBMASK);
}

bool SoundFileSource::read (juce::AudioBuffer<float>& buffer, juce::int64 position)
{
    // Cleared first, so samples past the end and channels the file lacks come out silent.
    buffer.clear();
    const auto available = std::max<juce::int64> (0, length() - position);
    // n is how much of the block the file can fill. A request wholly past the end returns true
    // with a silent buffer.
    const int n = (int) std::min<juce::int64> (buffer.getNumSamples(), available);
    if (n <= 0)
        return true;

    // Read ahead: a block of the renderer's size at a time would cost a system call each.
    if (position < cacheStart || position + n > cacheStart + cacheFrames)
    {
        // A read that continues where the last one ended skips the seek. Any other position seeks,
        // and fails if libsndfile lands elsewhere.
        if (position != nextFrame && sf_seek (handle, (sf_count_t) position, SEEK_SET) != (sf_count_t) position)
            return (problem = "cannot read " + file.getFullPathName() + ": cannot seek to sample " + juce::String (position)), false;

        // At least the n frames requested, more when readAhead is larger, but never past the end.
        const int wanted = (int) std::min<juce::int64> (std::max (n, readAhead), available);
        interleaved.resize ((size_t) wanted * (size_t) info.channels);
        const auto got = (int) sf_readf_float (handle, interleaved.data(), (sf_count_t) wanted);
        // nextFrame records where the handle now stands, and the cache covers exactly the frames
        // obtained.
        nextFrame = position + juce::jmax (0, got);
        cacheStart = position;
        cacheFrames = juce::jmax (0, got);

        // Fewer frames than the block needs means the file ended early. The message names where,
        // adding libsndfile's text only when it reports an error.
        if (got < n)
        {
            const juce::String reason (sf_strerror (handle));
            problem = "cannot read " + file.getFullPathName() + ": it ends after " + juce::String (position + juce::jmax (0, got)) + " of " + juce::String (length()) + " samples"
                      + (sf_error (handle) != SF_ERR_NO_ERROR ? " (" + reason.trim() + ")" : juce::String());
            return false;
        }
    }

    const int fileChannels = info.channels;
    // The block's first frame lies position - cacheStart frames into the cache, each frame holding
    // fileChannels samples.
    const auto* from = interleaved.data() + (size_t) (position - cacheStart) * (size_t) fileChannels;
    if (fileChannels == 2 && buffer.getNumChannels() == 2)
    {
        // the common case, in a form that vectorises
        auto *left = buffer.getWritePointer (0), *right = buffer.getWritePointer (1);
        for (int i = 0; i < n; ++i)
            left[i] = from[2 * i], right[i] = from[2 * i + 1];
        return true;
    }
    // Extra file channels are dropped, and extra buffer channels stay silent from the clear above,
    // so a mono file fills only channel 0.
    for (int ch = 0; ch < juce::jmin (buffer.getNumChannels(), fileChannels); ++ch)
    {
        auto* y = buffer.getWritePointer (ch);
        for (int i = 0; i < n; ++i)
            y[i] = from[(size_t) (i * fileChannels + ch)];
    }

    return true;
}

std::unique_ptr<SoundFileSink> SoundFileSink::create (const juce::File& file, int format, double sampleRate, int numChannels,
                                                      juce::String& error)
{
    SF_INFO info {};
    info.samplerate = juce::roundToInt (sampleRate);
    info.channels = numChannels;
    info.format = format;

    // Checking before sf_open means an unsupported combination fails without creating the file.
    if (! sf_format_check (&info))
    {
        error = "cannot write " + formatName (format, SF_FORMAT_TYPEMASK) + " (" + formatName (format, SF_FORMAT_SUBMASK)
                + ") at " + juce::String (info.samplerate) + " Hz, " + juce::String (numChannels) + " channels";
        return nullptr;
    }

    std::unique_ptr<SoundFileSink> sink (new SoundFileSink());
    sink->channels = numChannels;
    const int encoding = format & SF_FORMAT_SUBMASK;
    // Only 16-, 24- and 32-bit PCM take the integer path in write(); every other encoding is
    // handed over as float.
    sink->integerBits = encoding == SF_FORMAT_PCM_16 ? 16 : encoding == SF_FORMAT_PCM_24 ? 24
                                                        : encoding == SF_FORMAT_PCM_32   ? 32
                                                                                         : 0;
    sink->handle = sf_open (file.getFullPathName().toRawUTF8(), SFM_WRITE, &info);

    if (sink->handle == nullptr)
    {
        error = "cannot write " + file.getFullPathName() + " (" + juce::String (sf_strerror (nullptr)).trim() + ")";
        return nullptr;
    }

    // Floats are taken as +-1 full scale and clipped rather than wrapped when libsndfile converts
    // them.
    sf_command (sink->handle, SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
    sf_command (sink->handle, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    return sink;
}

SoundFileSink::~SoundFileSink()
{
    close();
}

bool SoundFileSink::write (const juce::AudioBuffer<float>& buffer, int numSamples)
{
    if (handle == nullptr || ! ok)
        return false;

    // Frames are appended after those still pending; the buffers grow until flush() resets
    // pendingFrames.
    const auto start = (size_t) pendingFrames * (size_t) channels, end = start + (size_t) numSamples * (size_t) channels;
    interleaved.resize (end);
    auto* to = interleaved.data() + start;
    if (channels == 2 && buffer.getNumChannels() == 2)
    {
        // the common case, in a form that vectorises
        const auto *left = buffer.getReadPointer (0), *right = buffer.getReadPointer (1);
        for (int i = 0; i < numSamples; ++i)
            to[2 * i] = left[i], to[2 * i + 1] = right[i];
    }
    else
    {
        for (int ch = 0; ch < channels; ++ch)
        {
            // A buffer with fewer channels than the file repeats its last channel, so a mono block
            // fills both sides of a stereo file.
            const auto* x = buffer.getReadPointer (juce::jmin (ch, buffer.getNumChannels() - 1));
            for (int i = 0; i < numSamples; ++i)
                to[i * channels + ch] = x[i];
        }
    }

    if (integerBits > 0)
    {
        // Integers are handed over left-aligned in 32 bits, which libsndfile shifts exactly.
        // Rounded to the nearest step, ties to even, by adding and taking away 1.5 * 2^52 (as
        // nearbyint does in the default rounding mode, in a form that vectorises).
        const double scale = std::ldexp (1.0, integerBits - 1), rounding = 6755399441055744.0;
        // The shift is 16 bits for 16-bit steps, 8 for 24-bit and none for 32-bit.
        const int shift = 32 - integerBits;
        integers.resize (end);
        for (size_t i = start; i < end; ++i)
        {
            const auto x = (double) interleaved[i];
            // Exact zeros get no dither, so digital silence stays zero.
            const auto offset = dithered && x != 0.0 ? dither.next() : 0.0;
            // With 16 bits the scale is 32768. An input of 0.5 gives step 16384, stored as 16384 *
            // 2^16 = 2^30. An input of 1.0 gives 32768, which is clamped to 32767, while -1.0
            // stays -32768.
            const auto step = std::clamp (x * scale + offset + rounding - rounding, -scale, scale - 1.0);
            integers[i] = (int) step * (1 << shift); // within 32 bits: at most 2^(integerBits - 1) steps of 2^shift
        }
    }

    // Written in large pieces: a block of the renderer's size at a time would cost a system
    // call each.
    pendingFrames += numSamples;
    // Frames reach the file only once writeBehind are pending, or on flush() or close(). After a
    // failure, every later write returns false at once.
    return pendingFrames >= writeBehind ? flush() : true;
}

bool SoundFileSink::flush()
{
    // All pending frames go in one call, from the integer buffer or the float one as set up in
    // create().
    if (pendingFrames > 0 && ok)
    {
        const auto n = (sf_count_t) pendingFrames;
        // A short write marks the sink failed for good and keeps libsndfile's message in problem.
        ok = (integerBits > 0 ? sf_writef_int (handle, integers.data(), n) : sf_writef_float (handle, interleaved.data(), n)) == n;
        if (! ok)
            problem = juce::String (sf_strerror (handle)).trim();
    }
    // Pending frames are dropped even after a failure, so the next write fills the buffers from
    // the front.
    pendingFrames = 0;
    return ok;
}

bool SoundFileSink::close()
{
    if (handle != nullptr)
    {
        // Flushes before closing so that batched frames are not lost. The result fails if either
        // the writes or sf_close failed. The null handle then makes later calls, the destructor's
        // included, do nothing more.
        flush();
        ok = (sf_close (handle) == 0) && ok;
        handle = nullptr;
    }
    return ok;
}
