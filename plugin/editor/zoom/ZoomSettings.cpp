/*
 * Stores the zoom step as a small text file of key=value lines. parse accepts only printable ASCII
 * within the size limit and keeps the result of the last zoom line, falling back to the default
 * for anything that is not exactly a step. format writes a comment and one zoom line. load reads
 * only a regular file, and save writes a temporary file that then replaces the target.
 */
#include "editor/zoom/ZoomSettings.h"

#include <algorithm>
#include <filesystem>
#include <string_view>

namespace
{
std::string_view trimmed (std::string_view s)
{
    const auto blank = [] (char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (! s.empty() && blank (s.front()))
        s.remove_prefix (1);
    while (! s.empty() && blank (s.back()))
        s.remove_suffix (1);
    return s;
}

bool isPlainText (std::string_view s)
{
    return std::all_of (s.begin(), s.end(), [] (char c) {
        const auto b = (unsigned char) c;
        return b == '\n' || b == '\r' || b == '\t' || (b >= 0x20 && b < 0x7f);
    });
}
} // namespace

ZoomSettings::ZoomSettings (juce::File settingsFile)
    : file (std::move (settingsFile))
{
}

ZoomSettings ZoomSettings::forThisUser()
{
    return ZoomSettings (juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                             .getChildFile ("Norvale/Tarvo2.settings"));
}

bool ZoomSettings::isStep (int percent) noexcept
{
    return std::find (steps.begin(), steps.end(), percent) != steps.end();
}

int ZoomSettings::parse (const void* data, std::size_t size)
{
    if (data == nullptr || size > maxFileBytes)
        return defaultZoom;

    std::string_view text (static_cast<const char*> (data), size);
    if (! isPlainText (text))
        return defaultZoom;

    int zoom = defaultZoom;
    while (! text.empty())
    {
        // find gives npos when no newline is left, so min makes the rest of the text the last
        // line.
        const auto end = std::min (text.find ('\n'), text.size());
        const auto line = trimmed (text.substr (0, end));
        // end + 1 skips the newline; on a last line without one, min stops at the end instead of
        // past it.
        text.remove_prefix (std::min (end + 1, text.size()));

        const auto equals = line.find ('=');
        if (line.empty() || line.front() == '#' || equals == std::string_view::npos
            || trimmed (line.substr (0, equals)) != "zoom")
            continue;

        // exactly a step's digits: no sign, no leading zeros, no fraction, no exponent
        const auto value = trimmed (line.substr (equals + 1));
        // Each zoom line first resets to the default, so a valid line followed by "zoom = 0150"
        // yields defaultZoom.
        zoom = defaultZoom;
        for (const int step : steps)
            if (value == std::to_string (step))
                zoom = step;
    }
    return zoom;
}

juce::String ZoomSettings::format (int percent)
{
    return "# Tarvo2 editor settings\nzoom=" + juce::String (isStep (percent) ? percent : defaultZoom) + "\n";
}

int ZoomSettings::load() const
{
    // Only a regular file: a pipe or a device (a link to /dev/zero, say) would block or never end.
    std::error_code error;
    const auto path = std::filesystem::u8path (file.getFullPathName().toRawUTF8());
    if (! std::filesystem::is_regular_file (path, error) || error)
        return defaultZoom;

    juce::FileInputStream in (file);
    if (! in.openedOk())
        return defaultZoom;

    // One byte more than allowed tells a file that grew too large since it was looked at.
    char bytes[maxFileBytes + 1];
    // Reading up to maxFileBytes + 1 bytes lets parse reject an oversized file by its size alone.
    const int read = in.read (bytes, (int) sizeof (bytes));
    if (read < 0)
        return defaultZoom;

    return parse (bytes, (std::size_t) read);
}

bool ZoomSettings::save (int percent) const
{
    // The parent directory is made if it is missing; a failure there, or an unknown step, writes
    // nothing.
    if (! isStep (percent) || file.getParentDirectory().createDirectory().failed())
        return false;

    juce::TemporaryFile temporary (file);
    // The text is written as plain 8-bit with "\n" line endings; only if that write succeeds does
    // the temporary file replace the target, so a failed write leaves the old file in place.
    return temporary.getFile().replaceWithText (format (percent), false, false, "\n")
           && temporary.overwriteTargetFileWithTemporary();
}
