#include "TypedValueFuzzTarget.h"

#include "state/ParameterText.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
/** The bytes as a person's text: UTF-8 if they are valid UTF-8, else one character per byte.
    A juce::String must hold valid UTF-8 (JUCE reads past the end of one that does not), and
    the field's text always does. */
juce::String asText (const std::uint8_t* data, int size)
{
    const auto* chars = reinterpret_cast<const char*> (data);
    if (juce::CharPointer_UTF8::isValidString (chars, size))
        return juce::String::fromUTF8 (chars, size);

    std::vector<juce::juce_wchar> wide;
    for (int i = 0; i < size && data[i] != 0; ++i)
        wide.push_back (data[i]);
    wide.push_back (0);
    return juce::String (juce::CharPointer_UTF32 (wide.data()));
}

/** The bytes in pairs, as characters of the Basic Multilingual Plane (no surrogates): reaches
    the wide characters a person may type, such as the minus and infinity signs. */
juce::String asWideText (const std::uint8_t* data, int size)
{
    std::vector<juce::juce_wchar> wide;
    for (int i = 0; i + 1 < size; i += 2)
    {
        const auto c = (juce::juce_wchar) (data[i] | (data[i + 1] << 8));
        if (c == 0)
            break;
        if (c < 0xd800 || c > 0xdfff)
            wide.push_back (c);
    }
    wide.push_back (0);
    return juce::String (juce::CharPointer_UTF32 (wide.data()));
}
} // namespace

bool TypedValueFuzzTarget::run (const std::uint8_t* data, std::size_t size)
{
    const auto length = (int) std::min<std::size_t> (size, 4096);
    const juce::String texts[] = { asText (data, length), asWideText (data, length) };

    for (const auto& text : texts)
        for (const auto& row : parameterTable)
            if (const auto value = parseTypedValue (row, text))
                if (! std::isfinite (*value) || *value < row.start || *value > row.end)
                    return false;

    return true;
}
