/*
 * Parses "NAME=VALUE" text into a parameter and a plain value, applies that value, and lists every
 * ranged parameter with its values, default and unit. parse finds the parameter by ID or name,
 * then reads the value according to the parameter's type. A choice takes a name or index, a bool
 * takes a switch word, and a continuous parameter takes a bare number or a number with a unit read
 * through the shared parameter table. Every value is checked against the parameter's range. apply
 * converts the stored plain value to normalised form only when it runs.
 */
#include "ParameterAssignment.h"

#include "state/ParameterText.h"

namespace
{
// Matches the ID or the display name, ignoring case; the first match in the processor's order
// wins.
juce::RangedAudioParameter* findParameter (juce::AudioProcessor& processor, const juce::String& key)
{
    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            if (ranged->getParameterID().equalsIgnoreCase (key) || ranged->getName (256).equalsIgnoreCase (key))
                return ranged;

    return nullptr;
}

bool isNumber (const juce::String& text)
{
    const auto t = text.trim();
    if (t.isEmpty())
        return false;

    // strtod must consume all the trimmed text and give a finite value, so "12dB" and "1e400" are
    // not numbers.
    const auto* start = t.toRawUTF8();
    char* end = nullptr;
    const double v = std::strtod (start, &end);
    return end != start && *end == '\0' && std::isfinite (v);
}

bool parseSwitch (const juce::String& text, float& value)
{
    const auto t = text.trim().toLowerCase();

    // Case does not matter, since the text is lowercased; the digits 1 and 0 count as switch words
    // too.
    if (t == "on" || t == "true" || t == "1" || t == "yes")
        return (value = 1.0f), true;
    if (t == "off" || t == "false" || t == "0" || t == "no")
        return (value = 0.0f), true;

    return false;
}
/** A value as the face and the host show it, with its unit ("45 Hz", "-6 dB", "70 %", "1.5 kHz",
    "-inf dB" at Output Gain's silent bottom), read by the parameter's own text parser. Values
    outside the range are left for the caller to refuse, not clamped into it. */
bool withUnit (const juce::RangedAudioParameter& parameter, const juce::String& text, float& value)
{
    const auto* row = findParameterRow (parameter.getParameterID().toStdString());
    if (row == nullptr || row->kind != ParameterKind::continuous)
        return false;

    auto unbounded = *row;
    // A copy of the row, so the shared table keeps its bounds.
    unbounded.start = std::numeric_limits<float>::lowest();
    unbounded.end = std::numeric_limits<float>::max();
    const auto typed = parseTypedValue (unbounded, text);
    if (! typed.has_value())
        return false;

    // "-inf" comes back as the lowest value the unbounded row allows.
    const bool silence = row->bottomIsSilence && *typed <= (double) std::numeric_limits<float>::lowest();
    value = silence ? row->start : (float) *typed;
    return true;
}
} // namespace

bool ParameterAssignment::parse (const juce::String& text, juce::AudioProcessor& processor,
                                 ParameterAssignment& result, juce::String& error)
{
    if (! text.containsChar ('='))
    {
        error = "expected NAME=VALUE in --set \"" + text + "\"";
        return false;
    }

    // Only the first '=' splits the text, so any later '=' stays in the value; both halves are
    // trimmed.
    const auto key = text.upToFirstOccurrenceOf ("=", false, false).trim();
    const auto valueText = text.fromFirstOccurrenceOf ("=", false, false).trim();
    auto* parameter = findParameter (processor, key);

    if (parameter == nullptr)
    {
        error = "unknown parameter \"" + key + "\" (see --list-params)";
        return false;
    }

    result.parameter = parameter;

    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameter))
    {
        // Choice names match ignoring case.
        const int index = choice->choices.indexOf (valueText, true);

        if (index >= 0)
            return (result.value = (float) index), true;

        // When no name matches, a plain digit string is an index; for example, "2" with three
        // choices selects the third. containsOnly refuses "-1" and "1.0".
        if (isNumber (valueText) && valueText.containsOnly ("0123456789")
            && juce::isPositiveAndBelow (valueText.getIntValue(), choice->choices.size()))
            return (result.value = (float) valueText.getIntValue()), true;

        error = "invalid value \"" + valueText + "\" for " + parameter->getName (256) + " (one of: "
                + choice->choices.joinIntoString (", ") + ")";
        return false;
    }

    if (dynamic_cast<juce::AudioParameterBool*> (parameter) != nullptr)
    {
        if (parseSwitch (valueText, result.value))
            return true;

        error = "invalid value \"" + valueText + "\" for " + parameter->getName (256) + " (on or off)";
        return false;
    }

    const auto& range = parameter->getNormalisableRange();
    float value = 0.0f;

    // A bare number is the plain value in the parameter's own units, not 0 to 1.
    if (isNumber (valueText))
        value = valueText.getFloatValue();
    else if (! withUnit (*parameter, valueText, value))
    {
        const auto* row = findParameterRow (parameter->getParameterID().toStdString());
        const juce::String unit = row != nullptr ? unitText (row->unit) : "";
        error = "invalid value \"" + valueText + "\" for " + parameter->getName (256) + " (a number"
                + (unit.isEmpty() ? juce::String() : juce::String (", or a number in ") + unit) + ")";
        return false;
    }

    // The bounds are inclusive, so the exact start and end are accepted.
    if (value < range.start || value > range.end)
    {
        error = "value " + valueText + " out of range for " + parameter->getName (256) + " ("
                + juce::String (range.start) + " to " + juce::String (range.end) + ")";
        return false;
    }

    result.value = value;
    return true;
}

void ParameterAssignment::apply() const
{
    // convertTo0to1 maps the plain value into the parameter's normalised range before it is set.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

juce::String describeParameters (juce::AudioProcessor& processor)
{
    juce::String text;

    for (auto* p : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);

        if (ranged == nullptr)
            continue;

        juce::String values;

        // The values column holds the choices joined by "|", "on|off" for a switch, or the range's
        // bounds.
        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (ranged))
            values = choice->choices.joinIntoString ("|");
        else if (dynamic_cast<juce::AudioParameterBool*> (ranged) != nullptr)
            values = "on|off";
        else
            values = juce::String (ranged->getNormalisableRange().start) + " .. "
                     + juce::String (ranged->getNormalisableRange().end);

        // The unit and the default as the face shows them; --set takes both.
        const auto* row = findParameterRow (ranged->getParameterID().toStdString());
        const juce::String unit = row != nullptr ? unitText (row->unit) : "";
        // Continuous parameters show their default through the table's valueText with its units,
        // and others through the parameter's own text.
        const auto defaultText = row != nullptr && row->kind == ParameterKind::continuous ? valueText (*row, row->defaultValue)
                                                                                          : ranged->getText (ranged->getDefaultValue(), 64);
        // Fixed-width columns: paddedRight only pads, so a longer field pushes the later columns
        // right.
        text << ranged->getParameterID().quoted().paddedRight (' ', 15)
             << ranged->getName (256).quoted().paddedRight (' ', 16)
             << values.paddedRight (' ', 14)
             << "default " << defaultText.paddedRight (' ', 10)
             << "unit " << (unit.isEmpty() ? juce::String ("-") : unit) << "\n";
    }

    return text;
}
