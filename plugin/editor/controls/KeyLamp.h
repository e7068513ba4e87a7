#pragma once

#include "editor/controls/PlaybackWatch.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

/** A small neon lamp labelled "key", shown while the side-chain key drives the compressors (and
    nothing otherwise). It reads the processor's published flag on the display's frame callback
    and repaints only when the lamp changes; it goes out when the host stops calling the engine. */
class KeyLamp : public juce::Component
{
public:
    static constexpr double silentAfterMs = 400.0;

    /** Both must outlive the lamp; they may be written from any thread. */
    KeyLamp (const std::atomic<bool>& keyDriving, const std::atomic<unsigned>& publishedBlocks);

    void paint (juce::Graphics&) override;

    /** One frame's check at time nowMs; returns whether the lamp changed (and asked for a repaint). */
    bool update (double nowMs);

    bool isLit() const noexcept { return lit; }

private:
    const std::atomic<bool>& driving;
    PlaybackWatch playback;
    bool lit = false;
    juce::VBlankAttachment frameCallback;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KeyLamp)
};
