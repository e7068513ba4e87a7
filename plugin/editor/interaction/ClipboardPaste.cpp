#include "editor/interaction/ClipboardPaste.h"

#include <cstring>
#include <vector>

namespace ClipboardPaste
{
namespace
{
constexpr juce::juce_wchar replacement = 0xfffd;

/** The character starting at `bytes[i]` and how many bytes it takes; U+FFFD for a malformed
    sequence, which then takes its first byte and the continuation bytes that follow it. */
std::pair<juce::juce_wchar, std::size_t> decodeOne (const unsigned char* bytes, std::size_t size, std::size_t i)
{
    const auto lead = bytes[i];
    if (lead < 0x80)
        return { lead, 1 };

    int extra = 0;
    juce::juce_wchar c = 0, smallest = 0;
    if ((lead & 0xe0) == 0xc0)
        extra = 1, c = lead & 0x1f, smallest = 0x80;
    else if ((lead & 0xf0) == 0xe0)
        extra = 2, c = lead & 0x0f, smallest = 0x800;
    else if ((lead & 0xf8) == 0xf0)
        extra = 3, c = lead & 0x07, smallest = 0x10000;
    else
        return { replacement, 1 }; // a continuation byte alone, or no UTF-8 lead byte at all

    std::size_t used = 1;
    for (; used <= (std::size_t) extra; ++used)
    {
        if (i + used >= size || (bytes[i + used] & 0xc0) != 0x80)
            return { replacement, used };
        c = (c << 6) | (bytes[i + used] & 0x3f);
    }

    const bool proper = c >= smallest && c <= 0x10ffff && ! (c >= 0xd800 && c <= 0xdfff);
    return { proper ? c : replacement, used };
}

/** Gives `target` a `Guard` unless it has one; the guard deletes itself with its target. */
template <typename Guard, typename Target>
void attachOnce (Target& target)
{
    static const juce::Identifier mark (Guard::mark);
    if (target.getProperties().contains (mark))
        return;
    target.getProperties().set (mark, true);
    new Guard (target);
}

/** Makes a field's pastes, by key or by its right-click menu, go through
    clipboardTextForField(). Lives as long as its field. */
class FieldGuard final : private juce::KeyListener, private juce::MouseListener, private juce::ComponentListener
{
public:
    static constexpr const char* mark = "clipboardPasteGuarded";

    explicit FieldGuard (juce::TextEditor& f) : field (f)
    {
        field.setPopupMenuEnabled (false); // the menu below replaces JUCE's, whose "Paste" reads the raw text
        field.addKeyListener (this);
        field.addMouseListener (this, true);
        field.addComponentListener (this);
    }

private:
    void paste()
    {
        if (field.isReadOnly())
            return;
        if (const auto text = clipboardTextForField(); text.isNotEmpty())
            field.insertTextAtCaret (text);
    }

    bool keyPressed (const juce::KeyPress& key, juce::Component*) override
    {
        // The keys JUCE's field pastes with (TextEditorKeyMapper).
        if (key == juce::KeyPress ('v', juce::ModifierKeys::commandModifier, 0)
            || key == juce::KeyPress (juce::KeyPress::insertKey, juce::ModifierKeys::shiftModifier, 0))
        {
            paste();
            return true;
        }
        return false;
    }

    void mouseDown (const juce::MouseEvent& e) override
    {
        if (! e.mods.isPopupMenu())
            return;

        // The items of JUCE's own menu for a field.
        const bool writable = ! field.isReadOnly();
        const bool selected = ! field.getHighlightedRegion().isEmpty();
        juce::Component::SafePointer<juce::TextEditor> safe (&field);
        const auto onField = [safe] (auto act) {
            return [safe, act] {
                if (safe != nullptr)
                    act (*safe);
            };
        };
        juce::PopupMenu menu;
        menu.addItem (TRANS ("Cut"), writable && selected, false, onField ([] (juce::TextEditor& f) { f.cutToClipboard(); }));
        menu.addItem (TRANS ("Copy"), selected, false, onField ([] (juce::TextEditor& f) { f.copyToClipboard(); }));
        menu.addItem (TRANS ("Paste"), writable, false, [this, safe] {
            if (safe != nullptr)
                paste();
        });
        menu.addItem (TRANS ("Delete"), writable, false, onField ([] (juce::TextEditor& f) { f.cut(); }));
        menu.addSeparator();
        menu.addItem (TRANS ("Select All"), true, false, onField ([] (juce::TextEditor& f) { f.selectAll(); }));
        menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&field).withMousePosition());
    }

    void componentBeingDeleted (juce::Component&) override
    {
        // Only the field's Component part is left by now.
        field.removeKeyListener (this);
        field.removeMouseListener (this);
        field.removeComponentListener (this);
        delete this;
    }

    juce::TextEditor& field;
};

/** Guards the field an editable label opens, each time it opens one. Lives as long as its label. */
class LabelGuard final : private juce::Label::Listener, private juce::ComponentListener
{
public:
    static constexpr const char* mark = "clipboardPasteGuardedLabel";

    explicit LabelGuard (juce::Label& l) : label (l)
    {
        label.addListener (this);
        label.addComponentListener (this);
        if (auto* open = label.getCurrentTextEditor())
            attachOnce<FieldGuard> (*open);
    }

private:
    void labelTextChanged (juce::Label*) override {}
    void editorShown (juce::Label*, juce::TextEditor& editor) override { attachOnce<FieldGuard> (editor); }

    void componentBeingDeleted (juce::Component&) override
    {
        // Called as the label's Component part goes, after the Label part (and its listeners).
        label.removeComponentListener (this);
        delete this;
    }

    juce::Label& label;
};
} // namespace

juce::String fieldText (const char* bytes, std::size_t size, int maxChars)
{
    const auto* data = reinterpret_cast<const unsigned char*> (bytes);
    std::vector<juce::juce_wchar> chars;
    for (std::size_t i = 0; i < size && (int) chars.size() < maxChars;)
    {
        const auto [c, used] = decodeOne (data, size, i);
        i += used;
        if (c == '\t' || c == '\n' || c == '\r')
            chars.push_back (' ');
        else if (c >= 0x20 && c != 0x7f)
            chars.push_back (c);
    }
    chars.push_back (0);
    return juce::String (juce::CharPointer_UTF32 (chars.data()));
}

juce::String clipboardTextForField()
{
    // JUCE keeps the bytes it was served unchanged (up to a terminating zero it adds), so
    // reading them as bytes, up to that zero, stays inside them.
    const auto raw = juce::SystemClipboard::getTextFromClipboard();
    const char* bytes = raw.toRawUTF8();
    return fieldText (bytes, std::strlen (bytes));
}

void guard (juce::TextEditor& field)
{
    attachOnce<FieldGuard> (field);
}

void guardAllIn (juce::Component& c)
{
    if (auto* field = dynamic_cast<juce::TextEditor*> (&c))
        attachOnce<FieldGuard> (*field);
    else if (auto* label = dynamic_cast<juce::Label*> (&c))
        attachOnce<LabelGuard> (*label);

    for (auto* child : c.getChildren())
        guardAllIn (*child);
}
} // namespace ClipboardPaste
