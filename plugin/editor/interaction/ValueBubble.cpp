/*
 * Draws a value label beside whichever watched slider the pointer rests on or drags. watch()
 * registers the bubble as mouse and value listener on each slider. Mouse events choose the current
 * index, and update() formats the text and places the area with placeBeside(). It then asks the
 * face to repaint both the old and new areas, so the bubble is drawn as part of the face. current
 * is -1 while hidden, and dragged holds the slider under a press until its release.
 */
#include "editor/interaction/ValueBubble.h"

#include "editor/look/PresetLookAndFeel.h"
#include "editor/interaction/ValueText.h"

#include <BinaryData.h>

namespace
{
constexpr int bubbleHeight = 22, padding = 8, gap = 4;
}

ValueBubble::ValueBubble (juce::Component& f)
    : face (f),
      font (juce::Font (juce::Typeface::createSystemTypefaceFor (BinaryData::menu_font_otf,
                                                                 (size_t) BinaryData::menu_font_otfSize))
                .withHeight (14.0f))
{
}

ValueBubble::~ValueBubble()
{
    // Every watched slider is dereferenced here, so each must still exist when the bubble is
    // destroyed.
    for (auto& w : watched)
    {
        w.control->removeMouseListener (this);
        w.control->removeListener (this);
    }
}

void ValueBubble::watch (juce::Slider& control, const juce::String& parameterId, const juce::String& name)
{
    // Watching the same slider twice adds a second entry that find() never returns, since it stops
    // at the first match.
    watched.push_back ({ &control, parameterId, name });
    control.addMouseListener (this, false);
    control.addListener (this);
}

void ValueBubble::keepClearOf (std::vector<juce::Rectangle<int>> areas)
{
    keepClear = std::move (areas);
}

int ValueBubble::find (juce::Component* c) const
{
    for (size_t i = 0; i < watched.size(); ++i)
        if (watched[i].control == c)
            return (int) i;
    return -1;
}

void ValueBubble::showFor (juce::Slider& control)
{
    const int i = find (&control);
    if (i < 0)
        return;

    current = i;
    update();
}

void ValueBubble::hide()
{
    if (current < 0)
        return;

    // The old area is repainted before it is cleared, so the face redraws the pixels the bubble
    // covered.
    current = -1;
    face.repaint (area);
    area = {};
    text.clear();
}

void ValueBubble::update()
{
    // The old place is kept because the bubble can move or change width as the text changes.
    const auto old = area;
    const auto& w = watched[(size_t) current];
    text = describeControlValue (w.parameterId, w.name, w.control->getValue());
    // A text 60.3 pixels wide gives ceil 61 plus 16 of padding, so 77.
    const int width = (int) std::ceil (font.getStringWidthFloat (text)) + 2 * padding;
    area = placeBeside (w.control->getBounds(), width, bubbleHeight, face.getLocalBounds(), keepClear);

    face.repaint (old);
    face.repaint (area);
}

juce::Rectangle<int> ValueBubble::placeBeside (juce::Rectangle<int> control, int width, int height,
                                               juce::Rectangle<int> bounds,
                                               const std::vector<juce::Rectangle<int>>& keepClear)
{
    // Clamping the width lets constrainedWithin fit the bubble inside a narrow face.
    width = juce::jmin (width, bounds.getWidth());
    const auto centreX = control.getCentreX() - width / 2, centreY = control.getCentreY() - height / 2;

    const juce::Rectangle<int> candidates[] = {
        { centreX, control.getY() - gap - height, width, height }, // above
        { centreX, control.getBottom() + gap, width, height },     // below
        { control.getRight() + gap, centreY, width, height },      // right
        { control.getX() - gap - width, centreY, width, height },  // left
    };

    const auto isFree = [&] (juce::Rectangle<int> c) {
        if (c.intersects (control))
            return false;
        for (const auto& k : keepClear)
            if (c.intersects (k))
                return false;
        return true;
    };

    // Each side's middle first, then further along the sides, a step at a time either way.
    constexpr int step = 4;
    // A 77 by 22 bubble beside a 40 by 40 knob gives 117, so the offsets run 0, 4, … 116, each
    // tried on four sides in both directions.
    const int furthest = juce::jmax (width, height) + juce::jmax (control.getWidth(), control.getHeight());
    for (int along = 0; along <= furthest; along += step)
        for (int i = 0; i < 4; ++i)
            for (const int direction : { -1, 1 })
            {
                // Bubbles above and below slide sideways; bubbles left and right slide up and
                // down.
                const bool horizontal = i < 2;
                const int shift = direction * along;
                // Pushing the candidate inside the face can move it onto the control or a
                // keep-clear area, so isFree checks it after the constraint.
                auto c = candidates[i].translated (horizontal ? shift : 0, horizontal ? 0 : shift).constrainedWithin (bounds);
                if (isFree (c))
                    return c;
            }

    // This fallback ignores keepClear and only avoids covering the control itself.
    for (auto c : candidates)
    {
        c = c.constrainedWithin (bounds);
        if (! c.intersects (control))
            return c;
    }

    // A control filling the whole face leaves no free side; the top edge is the least in the way.
    return candidates[0].constrainedWithin (bounds);
}

void ValueBubble::paint (juce::Graphics& g) const
{
    if (current < 0)
        return;

    // The half-pixel inset puts the one-pixel outline on pixel centres inside the area.
    const auto r = area.toFloat().reduced (0.5f);
    g.setColour (juce::Colours::black.withAlpha (0.85f));
    g.fillRoundedRectangle (r, 4.0f);
    g.setColour (juce::Colour (PresetLookAndFeel::itemTextColour).withAlpha (0.7f));
    g.drawRoundedRectangle (r, 4.0f, 1.0f);
    g.setColour (juce::Colour (PresetLookAndFeel::itemTextColour));
    g.setFont (font);
    g.drawText (text, area.reduced (padding, 0), juce::Justification::centred, false);
}

void ValueBubble::mouseEnter (const juce::MouseEvent& e)
{
    pointerOver (e);
}

void ValueBubble::mouseMove (const juce::MouseEvent& e)
{
    pointerOver (e);
}

void ValueBubble::pointerOver (const juce::MouseEvent& e)
{
    // JUCE reports a pointer that rests where the window opens as entering the control under
    // it; the user has not pointed at anything until the pointer moves.
    if (! pointerHasMoved)
    {
        // The first report records where the pointer sits; reports at that same spot are ignored
        // until it moves.
        const auto at = e.getScreenPosition().toFloat();
        if (! pointerArrivedAt.has_value())
            pointerArrivedAt = at;
        if (at == *pointerArrivedAt)
            return;
        pointerHasMoved = true;
    }

    const int i = find (e.eventComponent);
    // During a drag, hovering another control leaves the bubble on the dragged one.
    if (dragged == nullptr && i >= 0 && i != current)
        showFor (*watched[(size_t) i].control);
}

void ValueBubble::mouseExit (const juce::MouseEvent& e)
{
    // While a drag goes on the bubble stays, even with the pointer off the control.
    if (dragged == nullptr && current >= 0 && watched[(size_t) current].control == e.eventComponent)
        hide();
}

void ValueBubble::mouseDown (const juce::MouseEvent& e)
{
    if (const int i = find (e.eventComponent); i >= 0)
    {
        dragged = watched[(size_t) i].control;
        showFor (*dragged);
    }
}

void ValueBubble::mouseUp (const juce::MouseEvent& e)
{
    if (dragged == nullptr || dragged != e.eventComponent)
        return;

    dragged = nullptr;
    // A release inside the control keeps the bubble as a hover; a release outside hides it.
    if (! e.eventComponent->getLocalBounds().contains (e.getPosition()))
        hide();
}

void ValueBubble::sliderValueChanged (juce::Slider* s)
{
    // Value changes from sliders other than the shown one are ignored.
    if (current >= 0 && watched[(size_t) current].control == s)
        update();
}
