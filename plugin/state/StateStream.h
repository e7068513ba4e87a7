#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <cstddef>

/** True when the bytes hold one complete tree in JUCE's ValueTree binary layout: every
    count, string and value record lies inside the bytes, every name and text is valid UTF-8,
    nesting stays shallow, and the root has a type. Bytes after the tree are allowed.

    JUCE's own reader trusts the counts it reads (it reserves storage for them and recurses
    without limit) and silently returns half a tree from truncated bytes. Checking first
    keeps hostile or damaged state from crashing the host or wiping settings. */
bool isCompleteStateStream (const void* data, std::size_t size) noexcept;

/** The saved state (host state or a preset file's bytes) as a tree, or an invalid tree when
    the bytes are not a complete stream or hold a number the plug-in cannot use (see
    findUnusableNumber); `problem` then says which, and is empty otherwise. */
juce::ValueTree readStateStream (const void* data, std::size_t size, juce::String& problem);
