#pragma once

#include "editor/PresetLookAndFeel.h"
#include "editor/ZoomSettings.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

/** The top bar's small zoom control: the zoom in percent, opening the zoom menu when pressed. */
class ZoomButton : public juce::Button
{
public:
    ZoomButton();

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    /** The zoom shown, in percent. */
    void setZoom (int percent);

private:
    int zoom = ZoomSettings::defaultZoom;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZoomButton)
};

/** Zooms the whole face: 100 to 200 %, chosen from a menu that a right-click on the face's
    background or the top bar's zoom control opens, and remembered for this user (ZoomSettings).

    The face keeps its 983 x 380 layout; the zoom is a scale on it in its host window, so every
    control lands exactly at its place times the zoom, clicks land where they are drawn, and
    every picture is drawn once from its stored pixels straight to the window's, sharp at any
    step the stored pictures are large enough for. The host's display scale (JUCE hands it to
    the editor's setScaleFactor, which passes it to setHostScale) multiplies the zoom.

    Lives as long as the face and works on the message thread only. */
class FaceZoom : public juce::MouseListener
{
public:
    /** `hostFollowsSizeOnly`: the host window follows only changes of the face's size, not of
        its scale (JUCE's LV2 wrapper), so a zoom change also nudges the size. */
    FaceZoom (juce::AudioProcessorEditor& face, ZoomSettings settings, bool hostFollowsSizeOnly);
    ~FaceZoom() override;

    int getZoom() const noexcept { return zoom; }
    float getHostScale() const noexcept { return hostScale; }

    /** The face's scale in its host window: the host's display scale times the zoom. */
    float getScale() const noexcept;

    /** The host's display scale (1 = none); anything not a sane scale counts as 1. */
    void setHostScale (float scale);

    /** The user's choice (a step): shown now and remembered for the editors opened later. */
    void choose (int percent);

    /** Shows `percent` (a step, else the default) without remembering it. */
    void show (int percent);

    /** One item per step, its ID the step in percent; the current one ticked. */
    juce::PopupMenu createMenu() const;

    /** Opens a menu: JUCE's asynchronous pop-up menu unless replaced (tests look at it). */
    std::function<void (juce::PopupMenu, juce::PopupMenu::Options, std::function<void (int)>)> openMenu;

    /** The top bar's control, at its place on the face; the face adds it where it stacks it. */
    ZoomButton button;

    /** A right-click on the face's background (not on a control) opens the menu there. */
    void mouseDown (const juce::MouseEvent&) override;

private:
    void showMenu (juce::PopupMenu::Options);
    void apply();

    juce::AudioProcessorEditor& face;
    const ZoomSettings settings;
    const bool hostFollowsSizeOnly;
    int zoom = ZoomSettings::defaultZoom;
    float hostScale = 1.0f;
    PresetLookAndFeel menuLook;

    JUCE_DECLARE_NON_COPYABLE (FaceZoom)
};
