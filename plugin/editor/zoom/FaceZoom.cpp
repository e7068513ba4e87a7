#include "editor/zoom/FaceZoom.h"

#include "editor/pictures/PictureCache.h"

#include <BinaryData.h>

#include <cmath>

namespace
{
// In the top bar's free corner left of the power switch, level with it.
const juce::Rectangle<int> buttonBounds { 8, 19, 42, 18 };

constexpr float lowestHostScale = 0.25f, highestHostScale = 4.0f;
} // namespace

ZoomButton::ZoomButton()
    : juce::Button ("Zoom Button")
{
    setTitle ("Zoom");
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
    face.addMouseListener (this, false);
    face.addComponentListener (this);

    show (settings.load());
}

FaceZoom::~FaceZoom()
{
    face.removeComponentListener (this);
    face.removeMouseListener (this);
}

juce::Point<int> FaceZoom::windowSizeAt (int percent, float hostScale, juce::Point<int> frame)
{
    const auto scale = hostScale * (float) percent / 100.0f;
    return { (int) std::ceil ((float) faceWidth * scale) + frame.x, (int) std::ceil ((float) faceHeight * scale) + frame.y };
}

FaceZoom::Fit FaceZoom::fit (int wanted, juce::Rectangle<int> workArea, float hostScale, juce::Point<int> frame)
{
    Fit f;
    for (const int step : ZoomSettings::steps)
    {
        const auto size = windowSizeAt (step, hostScale, frame);
        if (f.offered.empty() || (size.x <= workArea.getWidth() && size.y <= workArea.getHeight()))
            f.offered.push_back (step);
    }

    if (! ZoomSettings::isStep (wanted))
        wanted = ZoomSettings::defaultZoom;

    f.shown = f.offered.front();
    for (const int step : f.offered)
        if (step <= wanted)
            f.shown = step;

    f.fellBack = f.shown != wanted;
    f.windowSize = windowSizeAt (f.shown, hostScale, frame);
    return f;
}

juce::String FaceZoom::doesNotFitText (int percent)
{
    return juce::String (percent) + " % does not fit this screen";
}

float FaceZoom::getScale() const noexcept
{
    return hostScale * (float) zoom / 100.0f;
}

void FaceZoom::setHostScale (float scale)
{
    hostScale = std::isfinite (scale) && scale > 0.0f ? juce::jlimit (lowestHostScale, highestHostScale, scale) : 1.0f;
    refit();
}

void FaceZoom::choose (int percent)
{
    if (! ZoomSettings::isStep (percent))
        return;

    show (percent);
    // A file that cannot be written leaves this face zoomed and the next one at the old zoom.
    if (settings.load() != percent)
        settings.save (percent);
}

void FaceZoom::show (int percent)
{
    wanted = ZoomSettings::isStep (percent) ? percent : ZoomSettings::defaultZoom;
    refit();
}

namespace
{
/** The display the window is on, or none while the face is not on screen. */
const juce::Displays::Display* displayOf (const juce::Component& window)
{
    if (window.getPeer() == nullptr)
        return nullptr;
    return juce::Desktop::getInstance().getDisplays().getDisplayForRect (window.getScreenBounds());
}
} // namespace

void FaceZoom::refit()
{
    auto* window = face.getTopLevelComponent();
    const auto* display = displayOf (*window);

    if (display == nullptr)
    {
        // Not on screen: nothing to fit yet.
        fitted = {};
        fitted.offered.assign (ZoomSettings::steps.begin(), ZoomSettings::steps.end());
        fitted.shown = wanted;
    }
    else
    {
        // What the window adds around the face: the Standalone app's title bar.
        const auto faceOnScreen = face.getScreenBounds();
        const auto frame = window == &face ? juce::Point<int>()
                                           : juce::Point<int> (juce::jmax (0, window->getWidth() - faceOnScreen.getWidth()),
                                                               juce::jmax (0, window->getHeight() - faceOnScreen.getHeight()));
        fitted = fit (wanted, display->userArea, hostScale, frame);
    }

    zoom = fitted.shown;
    button.setZoom (zoom);
    apply();

    if (display != nullptr && window != &face)
        keepWindowOnScreen (display->userArea);
}

void FaceZoom::keepWindowOnScreen (juce::Rectangle<int> workArea)
{
    // The Standalone app's window grows to the right and down from where it is.
    auto* window = face.getTopLevelComponent();
    const auto bounds = window->getBounds();
    if (! workArea.contains (bounds))
        window->setBounds (bounds.constrainedWithin (workArea));
}

void FaceZoom::componentParentHierarchyChanged (juce::Component&)
{
    // On screen now, or in another window: fit the display it is on.
    refit();
}

void FaceZoom::apply()
{
    if (face.getTransform() == juce::AffineTransform::scale (getScale()))
        return;

    // The editor's own setScaleFactor hands the host's scale to setHostScale; the base class's
    // sets the transform, which the plug-in wrappers read back to size the host window.
    face.juce::AudioProcessorEditor::setScaleFactor (getScale());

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
    for (const int step : fitted.offered)
        menu.addItem (step, juce::String (step) + " %", true, step == zoom);
    if (fitted.fellBack)
        menu.addItem (-1, doesNotFitText (wanted), false, false);
    return menu;
}

void FaceZoom::showMenu (juce::PopupMenu::Options options)
{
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
