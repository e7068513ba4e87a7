#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstddef>

/** Pasting into text fields whatever another program serves as the clipboard.

    JUCE hands a field the clipboard's bytes as they came, and then walks them as UTF-8: a
    malformed sequence (overlong, cut short at the end, a surrogate, past U+10FFFF) makes it
    step or copy past the end of the text. Guarded fields take their pastes (Ctrl+V,
    Shift+Insert and the right-click menu's "Paste") through clipboardTextForField() instead. */
namespace ClipboardPaste
{
/** The most characters one paste puts into a field. */
constexpr int maxCharacters = 256;

/** `size` bytes read strictly as UTF-8: each malformed sequence becomes U+FFFD, tabs and line
    breaks a space, other control characters nothing; at most `maxChars` characters. */
juce::String fieldText (const char* bytes, std::size_t size, int maxChars = maxCharacters);

/** The system clipboard's text, as fieldText() makes it. */
juce::String clipboardTextForField();

/** Makes `field` paste through clipboardTextForField(), for as long as it lives. */
void guard (juce::TextEditor& field);

/** Guards every text field in or under `c`, and those its editable labels open later. */
void guardAllIn (juce::Component& c);
} // namespace ClipboardPaste
