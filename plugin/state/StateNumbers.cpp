#include "state/StateNumbers.h"

#include "state/ParameterTable.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace
{
/** Stored text as a one-line message shows it: shortened, line breaks and tabs as spaces. */
juce::String printable (const juce::String& text)
{
    return text.substring (0, 40).replaceCharacters ("\r\n\t", "   ");
}

/** The value as a message shows it: text quoted, numbers as printf's %g ("nan", "-inf"). */
juce::String describe (const juce::var& value)
{
    if (value.isString())
        return printable (value.toString()).quoted();

    return juce::String::formatted ("%g", static_cast<double> (value));
}

/** The first NaN or infinite double in the value or, for a list, in its items. */
const juce::var* findNonFiniteDouble (const juce::var& value)
{
    if (value.isDouble())
        return std::isfinite (static_cast<double> (value)) ? nullptr : &value;

    if (const auto* items = value.getArray())
        for (const auto& item : *items)
            if (const auto* found = findNonFiniteDouble (item))
                return found;

    return nullptr;
}

juce::String findNonFiniteDoubleInTree (const juce::ValueTree& node)
{
    for (int i = 0; i < node.getNumProperties(); ++i)
    {
        const auto name = node.getPropertyName (i);

        if (const auto* found = findNonFiniteDouble (node[name]))
            return "property \"" + printable (name.toString()) + "\" holds " + describe (*found) + ", not a finite number";
    }

    for (const auto& child : node)
    {
        const auto problem = findNonFiniteDoubleInTree (child);

        if (problem.isNotEmpty())
            return problem;
    }

    return {};
}

bool isParameterId (const juce::String& id)
{
    return std::any_of (std::begin (Params::all), std::end (Params::all), [&id] (const char* p) { return id == p; });
}
} // namespace

juce::String findUnusableNumber (const juce::ValueTree& state)
{
    static const juce::Identifier idProperty ("id"), valueProperty ("value");

    for (const auto& child : state)
    {
        // Only text can match a parameter ID; other types are never turned into text here.
        const auto& id = child[idProperty];

        if (! id.isString() || ! isParameterId (id.toString()) || ! child.hasProperty (valueProperty))
            continue;

        // The conversion the parameter state makes: var to double to float.
        const auto& value = child[valueProperty];
        const auto number = static_cast<double> (value);

        if (! std::isfinite (static_cast<float> (number)))
            return "parameter \"" + id.toString() + "\" holds " + describe (value)
                   + (std::isfinite (number) ? ", beyond the range of a parameter value" : ", not a finite number");
    }

    return findNonFiniteDoubleInTree (state);
}
