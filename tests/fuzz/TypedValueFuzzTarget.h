#pragma once

#include <cstddef>
#include <cstdint>

/** Arbitrary bytes as the text a person types for a value, read by every parameter's parser.
    `run` answers false when a parser gave a value that is not finite or lies outside its
    parameter's range; "not understood" is a fine answer. Needs no JUCE set-up. */
class TypedValueFuzzTarget
{
public:
    bool run (const std::uint8_t* data, std::size_t size);
};
