#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <limits>
#include <vector>

/** Numbers no parameter can take: NaN, both infinities, and 1e300, finite as a double but
    infinite as the float a parameter holds. */
struct UnusableNumber
{
    double value;
    const char* text; // as JUCE reads it from a string value
};

inline std::vector<UnusableNumber> unusableNumbers()
{
    return { { std::numeric_limits<double>::quiet_NaN(), "nan" },
             { std::numeric_limits<double>::infinity(), "inf" },
             { -std::numeric_limits<double>::infinity(), "-inf" },
             { 1.0e300, "1e300" } };
}

/** The state stream with the "value" of the parameter `id` replaced by `value`. */
inline juce::MemoryBlock withParameterValue (const juce::MemoryBlock& state, const juce::String& id, const juce::var& value)
{
    auto tree = juce::ValueTree::readFromData (state.getData(), state.getSize());
    tree.getChildWithProperty ("id", id).setProperty ("value", value, nullptr);
    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    return out.getMemoryBlock();
}
