/*
 * Copies the standard input into a file and a file out to the standard output, 64 KiB at a time,
 * and names a hidden temporary file that is deleted when its Spool goes and is watched by
 * InterruptCleanup until then.
 */
#include "StandardStreams.h"

#include "InterruptCleanup.h"

#include <istream>
#include <ostream>

bool StandardStreams::copyIn (std::istream& in, const juce::File& file, juce::String& error)
{
    juce::FileOutputStream stream (file);
    if (! stream.openedOk())
        return (error = "cannot write " + file.getFullPathName() + " for the standard input"), false;

    std::vector<char> buffer (1 << 16);
    // The last short read sets eof but still leaves gcount() above zero, so its bytes are written
    // before the loop ends.
    while (in)
    {
        in.read (buffer.data(), (std::streamsize) buffer.size());
        if (in.gcount() > 0 && ! stream.write (buffer.data(), (size_t) in.gcount()))
            return (error = "cannot keep the standard input in " + file.getFullPathName() + " (disk full?)"), false;
    }
    stream.flush();
    // eof and fail are the normal end of the loop, so only bad() counts as a failed read, along
    // with any write error the flush reports.
    if (in.bad() || ! stream.getStatus().wasOk())
        return (error = "cannot read the standard input"), false;
    return true;
}

bool StandardStreams::copyOut (const juce::File& file, std::ostream& out, juce::String& error)
{
    juce::FileInputStream stream (file);
    if (! stream.openedOk())
        return (error = "cannot read the render back from " + file.getFullPathName()), false;

    std::vector<char> buffer (1 << 16);
    // read() returns zero at the end of the file, which ends the copy.
    for (int n; (n = stream.read (buffer.data(), (int) buffer.size())) > 0;)
        if (! out.write (buffer.data(), n))
            return (error = "cannot write to the standard output"), false;
    out.flush();
    return out.good() ? true : ((error = "cannot write to the standard output"), false);
}

StandardStreams::Spool::Spool (const juce::String& extension)
    : file (juce::File::getSpecialLocation (juce::File::tempDirectory)
                .getNonexistentChildFile (".tarvo2-render-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()), extension, false)),
      slot (InterruptCleanup::watch (file))
{
}

StandardStreams::Spool::~Spool()
{
    // Deleting before release keeps the file watched until it is gone.
    file.deleteFile();
    InterruptCleanup::release (slot);
}
