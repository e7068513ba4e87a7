#include "presets/PresetFiles.h"

#include <algorithm>
#include <filesystem>

namespace
{
// Deep enough for any sensible folder layout, shallow enough that a folder linking back to
// one of its parents cannot make a listing run away.
constexpr int maximumFolderDepth = 8;

bool isRegularFile (const juce::File& file)
{
    std::error_code error;
    return std::filesystem::is_regular_file (std::filesystem::u8path (file.getFullPathName().toRawUTF8()), error);
}

PresetFolder listFolder (const juce::File& folder, const juce::String& extension, int depth)
{
    PresetFolder listed { folder.getFileNameWithoutExtension(), {}, {} };
    const auto sortKey = [] (const juce::File& f) { return f.getFullPathName().toUpperCase(); };

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
    {
        const auto file = entry.getFile();

        if (entry.isDirectory())
        {
            if (depth < maximumFolderDepth)
                listed.folders.push_back (listFolder (file, extension, depth + 1));
        }
        else if (file.getFileName().endsWithIgnoreCase (extension))
        {
            // Upper bound keeps files whose names differ only in case in listing order.
            const auto key = sortKey (file);
            const auto place = std::upper_bound (listed.presets.begin(), listed.presets.end(), key,
                                                 [&] (const juce::String& k, const juce::File& f) { return k < sortKey (f); });
            listed.presets.insert (place, file);
        }
    }

    return listed;
}

void addPaths (const PresetFolder& folder, juce::StringArray& paths)
{
    for (const auto& sub : folder.folders)
        addPaths (sub, paths);
    for (const auto& file : folder.presets)
        paths.add (file.getFullPathName());
}
} // namespace

juce::File userPresetFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Norvale/Presets/Tarvo2/");
}

bool readPresetFile (const juce::File& file, juce::MemoryBlock& bytes, juce::int64 maximumSize)
{
    // A FIFO or device in the preset folder would block or never end; a huge file is no preset.
    if (! isRegularFile (file) || file.getSize() > maximumSize)
        return false;

    juce::FileInputStream stream (file);

    if (stream.failedToOpen())
        return false;

    // One byte more than allowed tells a file that grew after its size was taken.
    stream.readIntoMemoryBlock (bytes, static_cast<ssize_t> (maximumSize + 1));

    return stream.getStatus().wasOk() && ! bytes.isEmpty() && static_cast<juce::int64> (bytes.getSize()) <= maximumSize;
}

PresetFolder listPresetFolder (const juce::File& folder, const juce::String& extension)
{
    return listFolder (folder, extension, 0);
}

juce::StringArray PresetFolder::paths() const
{
    juce::StringArray all;
    addPaths (*this, all);
    return all;
}

bool replaceFileContent (const juce::File& target, const juce::MemoryBlock& bytes)
{
    // The temporary name does not end in the preset extension, so a save cut short by a
    // crash leaves nothing that the preset menu would list.
    const juce::TemporaryFile temporary (target, target.getParentDirectory()
                                                     .getNonexistentChildFile ("." + target.getFileName(), ".part", false));
    {
        juce::FileOutputStream stream (temporary.getFile(), 16384);

        if (stream.failedToOpen() || ! stream.write (bytes.getData(), bytes.getSize()))
            return false;

        stream.flush();

        if (stream.getStatus().failed())
            return false;
    }

    // A short write (full disk, file-size limit) leaves the stream's status clean; only
    // the size on disk tells.
    return temporary.getFile().getSize() == static_cast<juce::int64> (bytes.getSize())
           && temporary.overwriteTargetFileWithTemporary();
}
