#include "TypedValueFuzzTarget.h"

#include "state/ParameterText.h"

#include <algorithm>
#include <cmath>

bool TypedValueFuzzTarget::run (const std::uint8_t* data, std::size_t size)
{
    // The field hands over text: the bytes as UTF-8, and as JUCE reads text of unknown
    // encoding (UTF-16 with a byte-order mark, else UTF-8 unchecked, which reaches odd and
    // out-of-range characters).
    const auto length = (int) std::min<std::size_t> (size, 4096);
    const juce::String texts[] = { juce::String::fromUTF8 (reinterpret_cast<const char*> (data), length),
                                   juce::String::createStringFromData (data, length) };

    for (const auto& text : texts)
        for (const auto& row : parameterTable)
            if (const auto value = parseTypedValue (row, text))
                if (! std::isfinite (*value) || *value < row.start || *value > row.end)
                    return false;

    return true;
}
