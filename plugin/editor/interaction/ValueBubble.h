#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>
#include <vector>

/** The small label that shows a knob's or the fader's name, value and unit while the control
    is dragged or the pointer rests on it. It is drawn by the face over its children (so the
    face's controls and their order stay as they are), beside the control and never over it,
    always inside the face. It follows the control's value, so host automation shows too. */
class ValueBubble : public juce::MouseListener,
                    private juce::Slider::Listener
{
public:
    explicit ValueBubble (juce::Component& face);
    ~ValueBubble() override;

    /** Areas of the face that no bubble may cover (captions, scales, meters). */
    void keepClearOf (std::vector<juce::Rectangle<int>> areas);

    /** Shows a bubble for `control` when the pointer moves over it or drags it. A pointer that
        happens to rest on a control when the window opens shows nothing until it moves. */
    void watch (juce::Slider& control, const juce::String& parameterId, const juce::String& name);

    void showFor (juce::Slider& control);
    void hide();

    bool isShown() const noexcept { return current >= 0; }
    const juce::String& getText() const noexcept { return text; }
    juce::Rectangle<int> getArea() const noexcept { return area; }

    /** Called by the face from its paintOverChildren. */
    void paint (juce::Graphics&) const;

    /** Where a bubble of the given size goes: above the control if there is room, else
        below, right or left; shifted along that side to stay inside `bounds`; never
        overlapping `control`. Where a side's middle would cover one of `keepClear`, the
        other sides come first, then each side's places further along it. */
    static juce::Rectangle<int> placeBeside (juce::Rectangle<int> control, int width, int height,
                                             juce::Rectangle<int> bounds,
                                             const std::vector<juce::Rectangle<int>>& keepClear = {});

private:
    struct Watched
    {
        juce::Slider* control;
        juce::String parameterId, name;
    };

    int find (juce::Component* c) const;
    void update();

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void pointerOver (const juce::MouseEvent&);
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void sliderValueChanged (juce::Slider*) override;

    juce::Component& face;
    std::vector<Watched> watched;
    int current = -1; // index into `watched`
    juce::Slider* dragged = nullptr;
    juce::String text;
    juce::Rectangle<int> area;
    std::vector<juce::Rectangle<int>> keepClear;
    std::optional<juce::Point<float>> pointerArrivedAt; // where the pointer first showed up
    bool pointerHasMoved = false;
    juce::Font font; // the face's embedded bold font, as in the preset box

    JUCE_DECLARE_NON_COPYABLE (ValueBubble)
};
