/*
 * Scales the editor face by a chosen zoom step times the host's display scale, and offers a small
 * button and a right-click menu to pick the step. The constructor wires both menus to showMenu,
 * listens for clicks on the face and shows the zoom that ZoomSettings loads. choose shows a step
 * and saves it, while show only displays it. Both end in apply, which sets the face's scale
 * factor. Menu answers arrive asynchronously and are dropped once the face is gone.
 */
#include "editor/FaceZoom.h"

#include "editor/PictureCache.h"

#include <BinaryData.h>

#include <cmath>

namespace
{
// In the top bar's free corner left of the power switch, level with it.
const juce::Rectangle<int> buttonBounds { 8, 19, 42, 18 };

// These are the limits of the host's display scale, and setHostScale clamps into them: a host
// asking for 8 gets 4, and one asking for 0.1 gets 0.25.
constexpr float lowestHostScale = 0.25f, highestHostScale = 4.0f;
} // namespace

ZoomButton::ZoomButton()
    : juce::Button ("Zoom Button")
{
    setTitle ("Zoom");
    // The menu opens on the press, not on the release.
    setTriggeredOnMouseDown (true);
}

void ZoomButton::setZoom (int percent)
{
    if (percent != zoom)
    {
        zoom = percent;
        repaint();
    }
}

void ZoomButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto colour = juce::Colour (PresetLookAndFeel::itemTextColour);
    const auto area = getLocalBounds().toFloat().reduced (0.5f);

    g.setColour (juce::Colours::black.withAlpha (down ? 0.6f : 0.35f));
    g.fillRoundedRectangle (area, 4.0f);
    g.setColour (colour.withAlpha (highlighted || down ? 0.9f : 0.45f));
    g.drawRoundedRectangle (area, 4.0f, 1.0f);

    // When the cache cannot create this font, the default JUCE font below is used instead.
    auto typeface = PictureCache::getInstance()->getTypeface (BinaryData::menu_font_otf, (size_t) BinaryData::menu_font_otfSize);
    g.setFont ((typeface != nullptr ? juce::Font (typeface) : juce::Font()).withHeight (11.0f));
    g.setColour (highlighted || down ? colour.brighter (0.4f) : colour);
    g.drawText (juce::String (zoom) + "%", getLocalBounds(), juce::Justification::centred, false);
}

FaceZoom::FaceZoom (juce::AudioProcessorEditor& f, ZoomSettings s, bool sizeOnly)
    : face (f), settings (std::move (s)), hostFollowsSizeOnly (sizeOnly)
{
    openMenu = [this] (juce::PopupMenu menu, juce::PopupMenu::Options options, std::function<void (int)> chosen) {
        menu.setLookAndFeel (&menuLook);
        menu.showMenuAsync (options, std::move (chosen));
    };

    button.setBounds (buttonBounds);
    button.onClick = [this] { showMenu (juce::PopupMenu::Options().withTargetComponent (button)); };
    // With false, only clicks on the face itself reach mouseDown, not those on its child controls.
    face.addMouseListener (this, false);

    show (settings.load());
}

FaceZoom::~FaceZoom()
{
    face.removeMouseListener (this);
}

float FaceZoom::getScale() const noexcept
{
    // For example, a host scale of 1.5 at 150 % gives 2.25.
    return hostScale * (float) zoom / 100.0f;
}

void FaceZoom::setHostScale (float scale)
{
    hostScale = std::isfinite (scale) && scale > 0.0f ? juce::jlimit (lowestHostScale, highestHostScale, scale) : 1.0f;
    apply();
}

void FaceZoom::choose (int percent)
{
    if (! ZoomSettings::isStep (percent))
        return;

    // Shows the step first. The file is written only when the stored zoom differs, so choosing the
    // current step again touches no file.
    show (percent);
    // A file that cannot be written leaves this face zoomed and the next one at the old zoom.
    if (settings.load() != percent)
        settings.save (percent);
}

void FaceZoom::show (int percent)
{
    zoom = ZoomSettings::isStep (percent) ? percent : ZoomSettings::defaultZoom;
    button.setZoom (zoom);
    apply();
}

void FaceZoom::apply()
{
    // Skipping an unchanged scale avoids resizing the host window for nothing.
    if (face.getTransform() == juce::AffineTransform::scale (getScale()))
        return;

    // The editor's own setScaleFactor hands the host's scale to setHostScale; the base class's
    // sets the transform, which the plug-in wrappers read back to size the host window.
    face.juce::AudioProcessorEditor::setScaleFactor (getScale());

    // Growing by one pixel and back makes the host see a size change, even though the final size
    // equals the old one.
    if (hostFollowsSizeOnly && face.getParentComponent() != nullptr)
    {
        const auto bounds = face.getBounds();
        face.setBounds (bounds.withHeight (bounds.getHeight() + 1));
        face.setBounds (bounds);
    }
}

juce::PopupMenu FaceZoom::createMenu() const
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("Zoom");
    for (const int step : ZoomSettings::steps)
        menu.addItem (step, juce::String (step) + " %", true, step == zoom);
    return menu;
}

void FaceZoom::showMenu (juce::PopupMenu::Options options)
{
    // The SafePointer makes a menu answered after the face is destroyed do nothing, and an ID of 0
    // means the menu was dismissed.
    openMenu (createMenu(), options, [this, alive = juce::Component::SafePointer<juce::Component> (&face)] (int chosen) {
        if (alive != nullptr && chosen != 0)
            choose (chosen);
    });
}

void FaceZoom::mouseDown (const juce::MouseEvent& e)
{
    // Only the face's own background: its controls keep their own clicks and menus.
    if (e.eventComponent == &face && e.mods.isPopupMenu())
        showMenu (juce::PopupMenu::Options().withTargetComponent (face).withTargetScreenArea (
            juce::Rectangle<int> (1, 1).withPosition (e.getScreenPosition())));
}
