#pragma once

#include "OfflineRender.h"

#include <iosfwd>

/** The machine-readable summary (--json): the settings of the render and, for every file, its
    figures or the error that stopped it. Levels in dBFS, loudness in LUFS and LU, true peak in
    dBTP, gain reductions in dB; a level that has no finite value (silence) is null. */
namespace RenderJson
{
/** One file's entry. `stats` is null when the file failed before rendering. */
juce::var file (const juce::String& input, const juce::File& output, double sampleRate, int channels, const RenderStats* stats,
                const juce::String& error, double renderSeconds);

/** A file's entry with the warnings its render went on despite, when there are any. */
juce::var withWarnings (juce::var entry, const juce::StringArray& warnings);

/** The settings every file was rendered with: each parameter's real value and text as the
    processor holds them before the first sample, the preset (its file, or "factory preset NAME";
    empty for none), the automation and the options. */
juce::var settings (juce::AudioProcessor& configured, const juce::String& preset, const RenderOptions& options);

/** The whole document. */
juce::var document (const juce::var& settings, const juce::Array<juce::var>& files);

/** Writes `document` to `target`, or to `out` when `target` is "-". A file is written whole or
    not at all. */
bool write (const juce::var& document, const juce::String& target, std::ostream& out, juce::String& error);
} // namespace RenderJson
