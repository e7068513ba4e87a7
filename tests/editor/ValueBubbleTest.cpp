// The value bubble: its texts, where it goes, and when it shows.
#include "support/ProcessorFixture.h"
#include "state/ParameterIds.h"

#include "editor/look/FacePrint.h"
#include "editor/PluginEditor.h"
#include "editor/interaction/ValueText.h"

using namespace testutil;

// Each case gives a parameter id, the name to print, a raw value and the exact text expected.
// Positive decibels get a plus sign, and -0.04 rounds to "0.0 dB". Hertz and percent round to
// whole numbers, so 45.2 gives "45 Hz" and 99.6 gives "100 %". Heat and Width get two decimals,
// Pop and Crush one. Output Gain at -100 reads "-inf dB", while -32 still reads as a number.
TEST (ValueText, ReadsAsAPersonSaysIt)
{
    struct Case
    {
        const char* id;
        const char* name;
        double value;
        const char* text;
    };
    const Case cases[] = {
        { Params::inputGain, "Input Gain", 3.5, "Input Gain +3.5 dB" },
        { Params::inputGain, "Input Gain", -0.04, "Input Gain 0.0 dB" }, // no "-0.0"
        { Params::inputGain, "Input Gain", -48.0, "Input Gain -48.0 dB" },
        { Params::mudCut, "Mud Cut", 45.2, "Mud Cut 45 Hz" },
        { Params::wetDry, "Wet/Dry", 70.0, "Wet/Dry 70 %" },
        { Params::wetDry, "Wet/Dry", 99.6, "Wet/Dry 100 %" },
        { Params::heat, "Heat", 1.6, "Heat 1.60" },
        { Params::pop, "Pop", -10.0, "Pop -10.0" },
        { Params::crush, "Crush", 4.25, "Crush 4.3" },
        { Params::outputGain, "Output Gain", -100.0, "Output Gain -inf dB" },
        { Params::outputGain, "Output Gain", -32.0, "Output Gain -32.0 dB" },
        { Params::boom, "Boom", 6.0, "Boom +6.0 dB" },
        { Params::width, "Width", 2.3, "Width 2.30" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (describeControlValue (c.id, c.name, c.value), c.text);
}

// placeBeside takes the control's rectangle, the bubble's width and height (160 x 22 here) and the
// face, and returns the bubble's rectangle. Each case checks that the rectangle lies inside the
// face, misses the control and sits on the expected side.
TEST (ValueBubblePlace, BesideTheControlAndInsideTheFace)
{
    const juce::Rectangle<int> face (0, 0, 983, 380);
    struct Case
    {
        juce::Rectangle<int> control;
        const char* side;
    };
    // In the second case the control starts at y 5, leaving 5 pixels above it against a bubble 22
    // high, so it must go below. In the last case a 160-wide bubble starting at the control's x of
    // 900 would end at 1060, past the face's right edge at 983, so it has to move left.
    const Case cases[] = {
        { { 55, 241, 62, 62 }, "above" },
        { { 26, 5, 119, 119 }, "below" },  // no room above
        { { 0, 0, 100, 380 }, "right" },   // full height at the left edge
        { { 883, 0, 100, 380 }, "left" },  // full height at the right edge
        { { 900, 200, 83, 60 }, "above" }, // shifted left to stay inside
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.side);
        const auto r = ValueBubble::placeBeside (c.control, 160, 22, face);
        EXPECT_TRUE (face.contains (r)) << r.toString();
        EXPECT_FALSE (r.intersects (c.control)) << r.toString();
        // The side is read back from the geometry alone. Because the bubble never intersects the
        // control, "left" is the only case left once above, below and right have failed.
        const juce::String side = r.getBottom() <= c.control.getY()   ? "above"
                                  : r.getY() >= c.control.getBottom() ? "below"
                                  : r.getX() >= c.control.getRight()  ? "right"
                                                                      : "left";
        EXPECT_EQ (side, c.side);
    }
}

namespace
{
// The editor is declared after the processor, so it is built from the processor and destroyed
// before it, since members are destroyed in reverse order. The cast gives the tests the concrete
// editor's knobs and valueBubble.
struct BubbleFixture : ::testing::Test
{
    GuipluginAudioProcessor processor;
    std::unique_ptr<GuipluginAudioProcessorEditor> editor {
        dynamic_cast<GuipluginAudioProcessorEditor*> (processor.createEditor())
    };

    // The event is built in the knob's own coordinates, with the knob as both event and
    // originating component. Pressure, orientation, rotation and tilt are zero, the mouse-down
    // position and time equal the event's, and it counts one click.
    juce::MouseEvent event (juce::Slider& knob, juce::Point<float> where, juce::ModifierKeys mods = {})
    {
        const auto now = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(), where, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                 &knob, &knob, now, where, now, 1, false };
    }
};
} // namespace

TEST_F (BubbleFixture, EveryControlsBubbleStaysBesideItInsideTheFace)
{
    for (size_t i = 0; i < editor->knobs.size(); ++i)
    {
        auto& knob = *editor->knobs[i];
        SCOPED_TRACE (knob.getName());
        editor->valueBubble.showFor (knob);
        const auto area = editor->valueBubble.getArea();
        EXPECT_TRUE (editor->getLocalBounds().contains (area)) << area.toString();
        EXPECT_FALSE (area.intersects (knob.getBounds())) << area.toString();
        // The check pairs knobs[i] with the processor's parameter i, so the knobs must be in
        // parameter order. The text must begin with that parameter's name, cut at 64 characters.
        EXPECT_TRUE (editor->valueBubble.getText().startsWith (processor.getParameters()[(int) i]->getName (64)));
    }

    // Drawn over the face, not added to it: the children stay the twenty-five of the face.
    EXPECT_EQ (editor->getNumChildComponents(), 25);
}

TEST_F (BubbleFixture, NoBubbleCoversACaptionAScaleOrAMeterAtAnyZoom)
{
    // Each knob at both ends of its range (the longest texts), at every zoom.
    for (const int zoom : ZoomSettings::steps)
    {
        editor->zoom.show (zoom);
        for (size_t i = 0; i < editor->knobs.size(); ++i)
        {
            auto& knob = *editor->knobs[i];
            for (const double end : { knob.getMinimum(), knob.getMaximum() })
            {
                SCOPED_TRACE (knob.getName() + " at " + juce::String (end) + ", zoom " + juce::String (zoom) + " %");
                // The value is set synchronously, so the knob holds its extreme value before
                // showFor builds the text and sizes the bubble.
                knob.setValue (end, juce::sendNotificationSync);
                editor->valueBubble.showFor (knob);
                const auto area = editor->valueBubble.getArea();
                // An empty area would pass every non-overlap check below without showing anything,
                // so the test stops here instead.
                ASSERT_FALSE (area.isEmpty());
                EXPECT_TRUE (editor->getLocalBounds().contains (area)) << area.toString();
                EXPECT_FALSE (area.intersects (knob.getBounds())) << area.toString();
                for (const auto& printed : printedAreas)
                    EXPECT_FALSE (area.intersects (printed.area)) << "covers " << printed.what << ": " << area.toString();
                // The meters' bounds are turned into editor coordinates first, because the output
                // meter's strips sit inside the output meter rather than directly in the editor.
                for (const juce::Component* meter : { (juce::Component*) &editor->popReduction, (juce::Component*) &editor->crushReduction,
                                                      (juce::Component*) &editor->outputMeter.leftStrip, (juce::Component*) &editor->outputMeter.rightStrip })
                    EXPECT_FALSE (area.intersects (editor->getLocalArea (meter, meter->getLocalBounds())))
                        << "covers " << meter->getName() << ": " << area.toString();
                // The bubble is hidden after each end, so the next showFor starts with nothing
                // shown.
                editor->valueBubble.hide();
            }
        }
    }
}

TEST_F (BubbleFixture, HoverDragAutomationAndLeaving)
{
    // Knob 1 is Input Gain, as the expected texts and the check on parameter 1 below show.
    auto& input = *editor->knobs[1];
    // The bubble's handlers are called through its MouseListener base, the way JUCE would deliver
    // the knob's mouse events to it.
    juce::MouseListener& bubble = editor->valueBubble;
    const auto inside = input.getLocalBounds().getCentre().toFloat();
    const juce::Point<float> outside (-40.0f, -40.0f);
    setReal (processor, Params::inputGain, 3.5f);
    // The message loop runs so that the parameter change reaches the editor before the pointer
    // arrives.
    runMessageLoop (30);

    // A pointer resting on the knob as the window opens shows nothing until it moves.
    bubble.mouseEnter (event (input, inside));
    // The first move is to the same point as the enter, which does not count as moving. Only the
    // move 2 pixels to the right then shows the bubble.
    bubble.mouseMove (event (input, inside));
    EXPECT_FALSE (editor->valueBubble.isShown());
    bubble.mouseMove (event (input, inside + juce::Point<float> (2.0f, 0.0f)));
    EXPECT_EQ (editor->valueBubble.getText(), "Input Gain +3.5 dB");

    // Host automation while shown moves the text with it.
    setReal (processor, Params::inputGain, -12.0f);
    // The text follows the parameter through the message loop alone, without any mouse event.
    runMessageLoop (30);
    EXPECT_EQ (editor->valueBubble.getText(), "Input Gain -12.0 dB");

    bubble.mouseExit (event (input, outside));
    EXPECT_FALSE (editor->valueBubble.isShown());

    // A drag keeps it while the pointer wanders off, until the button is let go outside.
    bubble.mouseDown (event (input, inside, juce::ModifierKeys::leftButtonModifier));
    // The exit carries the held left button, so it counts as part of a drag and the bubble stays.
    bubble.mouseExit (event (input, outside, juce::ModifierKeys::leftButtonModifier));
    EXPECT_TRUE (editor->valueBubble.isShown());
    // The release reports no button, and because it happens outside the control it hides the
    // bubble at once.
    bubble.mouseUp (event (input, outside));
    EXPECT_FALSE (editor->valueBubble.isShown());

    // Let go over the control, it stays until the pointer leaves.
    bubble.mouseDown (event (input, inside, juce::ModifierKeys::leftButtonModifier));
    bubble.mouseUp (event (input, inside));
    EXPECT_TRUE (editor->valueBubble.isShown());
    bubble.mouseExit (event (input, outside));
    EXPECT_FALSE (editor->valueBubble.isShown());

    // The host's own text for the parameter is its plain number, as before.
    EXPECT_EQ (processor.getParameters()[1]->getCurrentValueAsText(), "-12.0");
}
