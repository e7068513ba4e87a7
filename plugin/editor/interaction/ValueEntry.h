#pragma once

#include "editor/interaction/KeyboardHandover.h"

#include "editor/controls/KnobAttachment.h"
#include "editor/controls/ValueKnob.h"

#include "processor/HostMenuCheck.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

/** Values by hand on the face's knobs and fader: each knob's right-click menu ("Type a
    value…", "Reset to default", then whatever the host offers for the parameter) and the text
    field in which a value is typed.

    The field opens over its knob with the current value selected and takes the keyboard while
    it is open (inside a host's window HostKeyboardFocus lets it, and gives the keyboard back
    when it closes). Return or a click elsewhere sets what was typed, as one gesture, and
    closes it; Escape closes it unchanged. Text that means nothing leaves the value as it was
    and the field open, saying so. */
class ValueEntry : private juce::TextEditor::Listener
{
public:
    /** `menuLook` draws the menus; the face's own look when null. The host's entries are read
        only where `hostMenus` finds the host has some. */
    ValueEntry (juce::AudioProcessorEditor& face, const HostMenuCheck& hostMenus, juce::LookAndFeel* menuLook = nullptr);
    ~ValueEntry() override;

    /** Gives `knob` its menu and field; both must outlive this. */
    void add (ValueKnob& knob, KnobAttachment& attachment);

    /** "Type a value" and an ellipsis (U+2026). */
    static juce::String typeValueItem();
    static constexpr const char* resetItem = "Reset to default";
    static constexpr const char* notUnderstood = "not understood";

    /** The knob's menu, the host's entries last. */
    juce::PopupMenu menuFor (ValueKnob& knob);
    void showMenu (ValueKnob& knob);

    void openField (ValueKnob& knob);
    /** The open field, or nullptr. */
    juce::TextEditor* getOpenField() noexcept;
    /** Sets the field's value and closes it; false (and still open) if the text means nothing. */
    bool commitField();
    void cancelField();

private:
    struct Entry
    {
        ValueKnob* knob;
        KnobAttachment* attachment;
    };

    Entry* find (ValueKnob& knob);
    void closeField();

    void textEditorTextChanged (juce::TextEditor&) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorEscapeKeyPressed (juce::TextEditor&) override;
    void textEditorFocusLost (juce::TextEditor&) override;

    juce::AudioProcessorEditor& face;
    const HostMenuCheck& hostMenus;
    juce::LookAndFeel* menuLook;
    std::vector<Entry> entries;
    juce::TextEditor field;
    KeyboardHandover handover; // after the field, so it lets go of it first
    Entry* editing = nullptr;
    bool closing = false, complaining = false;

    JUCE_DECLARE_NON_COPYABLE (ValueEntry)
};
