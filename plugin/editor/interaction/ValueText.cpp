#include "editor/interaction/ValueText.h"
#include "state/ParameterText.h"

juce::String describeControlValue (const juce::String& parameterId, const juce::String& name, double value)
{
    // A control without a row reads as a plain number in hundredths.
    constexpr ParameterRow plain { "", "", ParameterKind::continuous, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, "", ValueUnit::none, 2, false, false };
    const auto* row = findParameterRow (parameterId.toStdString());
    return name + " " + valueText (row != nullptr ? *row : plain, value);
}
