#pragma once

#include <cstddef>

/** True when the bytes hold one complete tree in JUCE's ValueTree binary layout: every
    count, string and value record lies inside the bytes, every name and text is valid UTF-8,
    nesting stays shallow, and the root has a type. Bytes after the tree are allowed.

    JUCE's own reader trusts the counts it reads (it reserves storage for them and recurses
    without limit) and silently returns half a tree from truncated bytes. Checking first
    keeps hostile or damaged state from crashing the host or wiping settings. */
bool isCompleteStateStream (const void* data, std::size_t size) noexcept;
