/*
 * Lets the user set a knob's value by hand. add hooks each knob's menu request to showMenu, which
 * builds its menu through menuFor; the menu's items open the text field, reset the attachment, or
 * run the host's own actions. openField places the one shared TextEditor over the knob and gives
 * it the keyboard; Return, Escape and focus loss reach commitField or cancelField through the
 * listener callbacks, and both end in closeField. Three fields tie these together: `editing` is
 * the entry being edited (null while the field is closed), `closing` guards the field's removal,
 * and `complaining` marks that the field shows the not-understood text.
 */
#include "editor/interaction/ValueEntry.h"

#include "editor/interaction/ClipboardPaste.h"
#include "editor/interaction/KeyboardHandover.h"
#include "editor/look/PresetLookAndFeel.h"
#include "state/ParameterText.h"

namespace
{
// openField centres a box of this size on the knob and then constrains it within the face, so near
// an edge the box shifts rather than shrinks.
constexpr int fieldWidth = 100, fieldHeight = 22;
const juce::Colour textColour { PresetLookAndFeel::itemTextColour };
// Colour of the complaint that commitField writes into the field; textEditorTextChanged puts
// textColour back as soon as the user types.
const juce::Colour complaintColour { 0xffff6a4d };
} // namespace

juce::String ValueEntry::typeValueItem()
{
    // JUCE reads a plain char* as Latin-1: the ellipsis's UTF-8 bytes need saying so.
    return juce::String (juce::CharPointer_UTF8 ("Type a value\xe2\x80\xa6"));
}

// One field is set up here and reused for every knob; setInputRestrictions (64) caps its length at
// 64 characters and leaves every character allowed. The listener added here is removed in the
// destructor.
ValueEntry::ValueEntry (juce::AudioProcessorEditor& f, const HostMenuCheck& menus, juce::LookAndFeel* look)
    : face (f), hostMenus (menus), menuLook (look)
{
    field.setName ("Typed Value");
    field.setJustification (juce::Justification::centred);
    field.setSelectAllWhenFocused (true);
    field.setInputRestrictions (64);
    field.setColour (juce::TextEditor::backgroundColourId, juce::Colours::black.withAlpha (0.9f));
    field.setColour (juce::TextEditor::textColourId, textColour);
    field.setColour (juce::TextEditor::highlightColourId, textColour.withAlpha (0.35f));
    field.setColour (juce::TextEditor::highlightedTextColourId, textColour);
    field.setColour (juce::CaretComponent::caretColourId, textColour);
    field.setColour (juce::TextEditor::outlineColourId, textColour.withAlpha (0.7f));
    field.setColour (juce::TextEditor::focusedOutlineColourId, textColour);
    field.addListener (this);
    ClipboardPaste::guard (field);
}

ValueEntry::~ValueEntry()
{
    field.removeListener (this);
    // Each knob's callback captures `this`, so it is cleared here in case a knob outlives this
    // object.
    for (auto& e : entries)
        e.knob->onMenuRequested = nullptr;
}

void ValueEntry::add (ValueKnob& knob, KnobAttachment& attachment)
{
    entries.push_back ({ &knob, &attachment });
    // find returns the first match, so adding the same knob twice leaves the later attachment
    // unused.
    knob.onMenuRequested = [this, &knob] { showMenu (knob); };
}

ValueEntry::Entry* ValueEntry::find (ValueKnob& knob)
{
    for (auto& e : entries)
        if (e.knob == &knob)
            return &e;
    return nullptr;
}

juce::PopupMenu ValueEntry::menuFor (ValueKnob& knob)
{
    juce::PopupMenu menu;
    // A knob never passed to add gets an empty menu.
    auto* entry = find (knob);
    if (entry == nullptr)
        return menu;

    menu.setLookAndFeel (menuLook);
    // The menu runs asynchronously, so the knob may be gone before an item is chosen; the
    // SafePointer then turns the action into nothing.
    juce::Component::SafePointer<ValueKnob> safeKnob (&knob);
    menu.addItem (typeValueItem(), [this, safeKnob] {
        if (safeKnob != nullptr)
            openField (*safeKnob);
    });
    menu.addItem (resetItem, [this, safeKnob] {
        if (safeKnob != nullptr)
            if (auto* e = find (*safeKnob))
                e->attachment->resetToDefault();
    });

    // What the host offers for this parameter (automation, MIDI learn...), with its own actions.
    auto& parameter = entry->attachment->getParameter();
    // Host items are read only when there is a host context and hostMenus reports that this
    // parameter has some. The separator appears only if at least one host item follows, and each
    // copied item keeps its own action.
    if (auto* host = face.getHostContext(); host != nullptr && hostMenus.hostHasMenuFor (parameter))
        if (const auto hostMenu = host->getContextMenuForParameter (&parameter))
        {
            const auto items = hostMenu->getEquivalentPopupMenu();
            if (items.getNumItems() > 0)
                menu.addSeparator();
            for (juce::PopupMenu::MenuItemIterator it (items); it.next();)
                menu.addItem (it.getItem());
        }

    return menu;
}

void ValueEntry::showMenu (ValueKnob& knob)
{
    // The chosen item runs its own action; a face closed meanwhile dismisses the menu first.
    menuFor (knob).showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&knob).withMousePosition());
}

void ValueEntry::openField (ValueKnob& knob)
{
    auto* entry = find (knob);
    if (entry == nullptr)
        return;

    // Only one knob edits at a time; text already typed for another knob is discarded, not
    // committed.
    if (editing != nullptr)
        cancelField();

    editing = entry;
    // A previous edit may have ended on a complaint, so the flag and the text colour are reset.
    // setText passes false, so textEditorTextChanged does not fire for this text.
    complaining = false;
    field.setColour (juce::TextEditor::textColourId, textColour);
    field.setText (valueText (entry->attachment->getRow(), knob.getValue()), false);

    // Over the knob's centre, inside the face.
    const auto area = juce::Rectangle<int> (fieldWidth, fieldHeight)
                          .withCentre (knob.getBounds().getCentre())
                          .constrainedWithin (face.getLocalBounds());
    // Example: a knob centred at (30, 190) would give a box starting at x = -20; constrainedWithin
    // moves it to x = 0, keeping y = 179.
    field.setBounds (area);
    face.addAndMakeVisible (field);
    field.selectAll();
    // Chosen with a click, the menu's window may still hold the keyboard at this moment.
    handover.giveKeyboardTo (field);
}

juce::TextEditor* ValueEntry::getOpenField() noexcept
{
    return editing != nullptr ? &field : nullptr;
}

bool ValueEntry::commitField()
{
    if (editing == nullptr)
        return false;

    const auto value = parseTypedValue (editing->attachment->getRow(), field.getText());
    if (! value.has_value())
    {
        // On text that does not parse, the field stays open with the complaint selected, so the
        // next keystroke replaces it.
        complaining = true;
        field.setText (notUnderstood, false);
        field.applyColourToAllText (complaintColour);
        field.selectAll();
        return false;
    }

    // The attachment is copied first because closeField clears `editing`.
    auto* attachment = editing->attachment;
    closeField();
    attachment->setValueAsCompleteGesture (*value);
    return true;
}

void ValueEntry::cancelField()
{
    closeField();
}

void ValueEntry::closeField()
{
    // Nothing happens while no field is open, or while a close is already under way.
    if (editing == nullptr || closing)
        return;

    // `closing` stays true while the field is removed, so the focus-lost callback that removal can
    // trigger returns early instead of committing or cancelling a second time.
    const juce::ScopedValueSetter<bool> guard (closing, true);
    editing = nullptr;
    // Taking the field off the face hands the keyboard back (HostKeyboardFocus).
    face.removeChildComponent (&field);
}

void ValueEntry::textEditorTextChanged (juce::TextEditor&)
{
    // Typing over the complaint starts afresh.
    if (std::exchange (complaining, false))
        field.applyColourToAllText (textColour);
}

void ValueEntry::textEditorReturnKeyPressed (juce::TextEditor&)
{
    commitField();
}

void ValueEntry::textEditorEscapeKeyPressed (juce::TextEditor&)
{
    cancelField();
}

void ValueEntry::textEditorFocusLost (juce::TextEditor&)
{
    // Focus lost during closeField, or with no field open, is ignored.
    if (closing || editing == nullptr)
        return;

    // Clicked elsewhere: what was typed counts if it means something.
    if (! complaining && parseTypedValue (editing->attachment->getRow(), field.getText()).has_value())
        commitField();
    else
        cancelField();
}
