#pragma once

#include "FileRender.h"

/** A side-chain key file for `--key`: any file the renderer reads as input, mono or stereo,
    at the input's sample rate. The render reads it beside the input, with silence past its end. */
struct KeyFile
{
    RenderInput file;

    /** On failure (missing, unreadable, empty, another rate) returns false with a one-line
        reason naming the key. A key shorter than the input is padded, with a warning in
        file.warnings. */
    bool open (const juce::File& key, double inputRate, juce::int64 inputLength, juce::String& error);

    /** Hands the key to a render's options. */
    void useIn (RenderOptions& options) const;
};
