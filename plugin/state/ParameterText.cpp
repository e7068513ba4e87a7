#include "state/ParameterText.h"

#include <cmath>
#include <limits>

const char* unitText (ValueUnit unit)
{
    switch (unit)
    {
        case ValueUnit::percent: return "%";
        case ValueUnit::decibels: return "dB";
        case ValueUnit::hertz: return "Hz";
        case ValueUnit::none: break;
    }
    return "";
}

namespace
{

juce::String number (double value, int decimals, bool withSign)
{
    // Round first, so a value just below zero does not read "-0.0".
    const auto scale = std::pow (10.0, decimals);
    auto rounded = std::round (value * scale) / scale;
    if (rounded == 0.0)
        rounded = 0.0;

    auto text = juce::String (rounded, decimals);
    if (decimals == 0)
        text = juce::String ((juce::int64) rounded);

    return (withSign && rounded > 0.0 ? "+" : "") + text;
}

/** Reads text from the front of what is left; the cursor only moves on a match. */
struct Reader
{
    juce::String rest;

    void skipSpaces() { rest = rest.trimStart(); }

    bool take (const juce::String& word)
    {
        if (! rest.startsWithIgnoreCase (word))
            return false;
        rest = rest.substring (word.length());
        return true;
    }

    bool atEnd() const { return rest.isEmpty(); }

    /** Digits with at most one decimal point or comma, at least one digit; as plain ASCII. */
    std::optional<juce::String> takeNumber()
    {
        juce::String ascii;
        bool seenPoint = false, seenDigit = false;
        int i = 0;

        for (; i < rest.length(); ++i)
        {
            const auto c = rest[i];
            if (c >= '0' && c <= '9')
            {
                ascii << juce::String::charToString (c);
                seenDigit = true;
            }
            else if ((c == '.' || c == ',') && ! seenPoint)
            {
                ascii << ".";
                seenPoint = true;
            }
            else
                break;
        }

        if (! seenDigit)
            return std::nullopt;

        rest = rest.substring (i);
        return ascii;
    }
};

constexpr int longestText = 64;
} // namespace

juce::String valueText (const ParameterRow& row, double value)
{
    if (row.kind == ParameterKind::toggle)
        return value >= 0.5 ? "On" : "Off";

    const auto unit = juce::String (unitText (row.unit));

    if (row.bottomIsSilence && value <= row.start)
        return "-inf " + unit;

    const auto text = number (value, row.decimals, row.showsPlusSign);
    return unit.isEmpty() ? text : text + " " + unit;
}

std::optional<double> parseTypedValue (const ParameterRow& row, const juce::String& typed)
{
    if (typed.length() > longestText)
        return std::nullopt;

    // Text pasted from the clipboard can hold UTF-8 that JUCE takes in but copies with the wrong
    // length (overlong forms, such as C1 91 for "Q"), writing past the copy's end. Decoded and
    // encoded again, each character has its one proper form before any copy is made.
    const juce::String text (typed.toUTF32());

    Reader r { text.trim().replace (juce::String::fromUTF8 ("\xe2\x88\x92"), "-") }; // U+2212 minus sign

    // The face's own value text starts with the name ("Input Gain +3.5 dB").
    if (r.take (row.name))
        r.skipSpaces();

    const auto whole = [&row] (double v) { return row.kind == ParameterKind::continuous ? v : std::round (v); };
    const auto clamp = [&row] (double v) { return juce::jlimit ((double) row.start, (double) row.end, v); };

    if (row.kind == ParameterKind::toggle)
    {
        struct Word
        {
            const char* text;
            double value;
        };
        for (auto w : { Word { "on", 1.0 }, Word { "off", 0.0 }, Word { "true", 1.0 }, Word { "false", 0.0 } })
            if (r.rest.equalsIgnoreCase (w.text))
                return w.value;
    }

    double sign = 1.0;
    if (r.take ("-"))
        sign = -1.0;
    else
        r.take ("+");

    double magnitude = 0.0;
    if (r.take ("inf") || r.take (juce::String::fromUTF8 ("\xe2\x88\x9e"))) // U+221E infinity
        magnitude = std::numeric_limits<double>::infinity();
    else if (auto digits = r.takeNumber())
        magnitude = digits->getDoubleValue();
    else
        return std::nullopt;

    r.skipSpaces();

    // "k" for thousands, also as the k of "kHz".
    if (r.take ("k"))
    {
        magnitude *= 1000.0;
        r.skipSpaces();
    }

    if (! r.atEnd())
    {
        const auto unit = juce::String (unitText (row.unit));
        if (unit.isEmpty() || ! r.rest.equalsIgnoreCase (unit))
            return std::nullopt;
    }

    const auto value = sign * magnitude;
    if (std::isnan (value))
        return std::nullopt;

    return clamp (whole (clamp (value)));
}
