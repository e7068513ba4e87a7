#pragma once

#include "PluginProcessor.h"
#include "editor/controls/Buttons.h"
#include "editor/controls/GainReductionMeter.h"
#include "editor/controls/KeyLamp.h"
#include "editor/controls/KnobAttachment.h"
#include "editor/controls/MeterComponent.h"
#include "editor/controls/ValueKnob.h"
#include "editor/interaction/HostKeyboardFocus.h"
#include "editor/interaction/ValueBubble.h"
#include "editor/interaction/ValueEntry.h"
#include "editor/look/CustomLookAndFeel.h"
#include "editor/look/PresetLookAndFeel.h"
#include "editor/zoom/FaceZoom.h"
#include "presets/PresetBox.h"
#include "state/ParameterTable.h"

#include <array>
#include <memory>
#include <vector>

/** The plug-in's window: a fixed bitmap face with film-strip knobs, two switches, two logo
    lamps, the preset selector with its buttons, the output meter and the two compressors'
    gain-reduction bars. */
class GuipluginAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit GuipluginAudioProcessorEditor (GuipluginAudioProcessor&);
    ~GuipluginAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    void parentHierarchyChanged() override;

    /** The host's display scale; the face is shown at it times the zoom the user chose. */
    void setScaleFactor (float newScale) override;

    /** Design units (the 1200 x 464 background's pixels) to window pixels. */
    juce::Rectangle<int> toPixels (float x, float y, float w, float h) const noexcept;

    juce::Image backgroundImage;
    GuipluginAudioProcessor& audioProcessor;
    PresetBox presetBox;

    CustomLookAndFeel faderLook;
    CustomLookAndFeel2 smallKnobLook;
    CustomLookAndFeel3 mediumKnobLookB;
    CustomLookAndFeel4 largeKnobLookA;
    CustomLookAndFeel9 mediumKnobLookA;
    CustomLookAndFeel10 largeKnobLookB;
    PresetLookAndFeel presetLook;

    ZavirOdidizoSimpleButton saveButton { "Save Button" };
    ZavirOdidizoSimpleButton deleteButton { "Delete Button" };
    ZavirOdidizoSimpleButton previousButton { "Previous Preset Button" };
    ZavirOdidizoSimpleButton nextButton { "Next Preset Button" };

    Retrotogglebutton h1h2Button { "H1H2 Button" };
    Retrotogglebutton powerButton { "poweR Button" };
    Retrotogglebutton productLamp { "tarvo2poweR Button" };
    Retrotogglebutton iconLamp { "icoNpoweR Button" };

    bool productLampFlag = false;
    bool iconLampFlag = false;
    float guiScale = 1.22f;

    std::array<std::unique_ptr<ValueKnob>, numKnobs> knobs;
    std::array<std::unique_ptr<KnobAttachment>, numKnobs> sliderAttachments;
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>> buttonAttachments;

    MeterComponent outputMeter;
    // Right of the maker's mark, over the wells and scale printed on the face.
    GainReductionMeter popReduction, crushReduction;
    // In the centre panel's free top-left corner: lit while the side-chain key drives both.
    KeyLamp keyLamp;

    // Zooms the whole face, from the menu of its top-bar control or of a right-click on the face.
    FaceZoom zoom { *this, ZoomSettings::forThisUser(), audioProcessor.wrapperType == juce::AudioProcessor::wrapperType_LV2 };

    // Last, so it lets go of the knobs before they go. Drawn over the children, not one of them.
    ValueBubble valueBubble { *this };

    // The knobs' right-click menus and the field a value is typed in.
    ValueEntry valueEntry { *this, audioProcessor.hostMenus, &presetLook };

    // Inside a host's window the face leaves the keyboard to the host, except while a text
    // field is open. Last, so it gives the keyboard back before the face's children go.
    HostKeyboardFocus hostKeyboardFocus { *this, audioProcessor.wrapperType != juce::AudioProcessor::wrapperType_Standalone };

private:
    /** One control of the face: where it sits and the look it is drawn with. */
    struct FaceRow
    {
        enum Units
        {
            design, // the background's pixels, placed through toPixels
            window  // window pixels
        };

        juce::Component& control;
        juce::Rectangle<float> place;
        Units units;
        juce::LookAndFeel* look; // nullptr: the control draws itself
    };

    /** The face's layout, every control in one row; the looks are set from it once, the
        places in resized(). */
    std::vector<FaceRow> faceLayout();

    /** Ctrl+Q in the Standalone app's window: quits as its close button does, the state saved
        first (JUCE's app saves it when asked to quit). Listens on the whole window, so it works
        wherever the keyboard is in it. */
    struct QuitKey : juce::KeyListener
    {
        bool keyPressed (const juce::KeyPress&, juce::Component*) override;
    } quitKey;
    juce::Component::SafePointer<juce::Component> quitKeyWindow;

    void powerChanged();
    void productLampClicked();
    void iconLampClicked();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GuipluginAudioProcessorEditor)
};
