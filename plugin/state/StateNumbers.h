#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** What makes the numbers of a restored state tree unusable, or an empty string when none is:

    - a double stored anywhere in the tree (any node, any property, inside lists) that is NaN or
      infinite: JUCE turns such values into text in places, and a NaN has no text;
    - a parameter's value that is not a finite float as the parameter reads it, whatever type
      it is stored as: a double too large for a float, or text such as "nan", "inf" or "1e99".

    A parameter's value is the "value" of any child of the root whose "id" is one of the
    parameter IDs, whatever the child's type, as JUCE's parameter state finds them. */
juce::String findUnusableNumber (const juce::ValueTree& state);
