#pragma once

#include "FileRender.h"

/** A side-chain key file for `--key`: any file the renderer reads as input, mono or stereo,
    at the input's sample rate. The render reads it beside the input, with silence past its end. */
struct KeyFile
{
    RenderInput file;

    /** On failure returns false with a one-line reason naming the key. */
    bool open (const juce::File& key, double inputRate, juce::String& error);

    /** Hands the key to a render's options. */
    void useIn (RenderOptions& options) const;
};
