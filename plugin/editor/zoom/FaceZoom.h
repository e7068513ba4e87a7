#pragma once

#include "editor/look/PresetLookAndFeel.h"
#include "editor/zoom/ZoomSettings.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <vector>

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

    The window never grows beyond the work area of the display it is on: the menu offers only
    the steps whose window fits there, and a remembered step that does not fit shows the face
    at the largest one that does, the menu saying so. A Standalone window that grows is moved
    to stay inside that work area; a plug-in's window is sized by its host.

    Lives as long as the face and works on the message thread only. */
class FaceZoom : public juce::MouseListener,
                 private juce::ComponentListener
{
public:
    /** The face's size at 100 % and a host scale of 1. */
    static constexpr int faceWidth = 983, faceHeight = 380;

    /** Which steps a display's work area has room for. */
    struct Fit
    {
        std::vector<int> offered;              // the steps whose window fits, smallest first; never empty
        int shown = ZoomSettings::defaultZoom; // the wanted step, or the largest offered below it
        bool fellBack = false;                 // the wanted step does not fit
        juce::Point<int> windowSize;           // the window at `shown`, frame included
    };

    /** The window at `percent`: the face times the zoom and `hostScale` (in whole pixels, as
        JUCE sizes a window around a scaled face), plus `frame`, what the window adds around
        the face (a title bar). */
    static juce::Point<int> windowSizeAt (int percent, float hostScale, juce::Point<int> frame);

    /** The steps whose window fits inside `workArea`, and the one the face is shown at when
        `wanted` is asked for. The smallest step is always offered, fitting or not. */
    static Fit fit (int wanted, juce::Rectangle<int> workArea, float hostScale, juce::Point<int> frame);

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

    /** Shows `percent` (a step, else the default) without remembering it; on screen, at most
        the largest step the display has room for. */
    void show (int percent);

    /** One item per step that fits the display, its ID the step in percent; the current one
        ticked. When the chosen step does not fit, a line below says so. */
    juce::PopupMenu createMenu() const;

    /** The menu's line when the chosen step does not fit the display. */
    static juce::String doesNotFitText (int percent);

    /** Opens a menu: JUCE's asynchronous pop-up menu unless replaced (tests look at it). */
    std::function<void (juce::PopupMenu, juce::PopupMenu::Options, std::function<void (int)>)> openMenu;

    /** The top bar's control, at its place on the face; the face adds it where it stacks it. */
    ZoomButton button;

    /** A right-click on the face's background (not on a control) opens the menu there. */
    void mouseDown (const juce::MouseEvent&) override;

private:
    void showMenu (juce::PopupMenu::Options);
    void refit();
    void apply();
    void keepWindowOnScreen (juce::Rectangle<int> workArea);
    void componentParentHierarchyChanged (juce::Component&) override;

    juce::AudioProcessorEditor& face;
    const ZoomSettings settings;
    const bool hostFollowsSizeOnly;
    int zoom = ZoomSettings::defaultZoom;   // shown
    int wanted = ZoomSettings::defaultZoom; // chosen or remembered
    Fit fitted;
    float hostScale = 1.0f;
    PresetLookAndFeel menuLook;

    JUCE_DECLARE_NON_COPYABLE (FaceZoom)
};
