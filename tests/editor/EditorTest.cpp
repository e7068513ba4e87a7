/*
 * Checks the editor against the processor it is opened on. The fixture holds one processor, opens
 * an editor on it through createEditor when a test asks, and finds the editor's direct children by
 * component name. Tests set parameters with setReal and check that the controls follow, and they
 * drive controls either with clicks run through the message loop or with mouse events handed
 * straight to a knob. Order matters: whether power is set before or after open() decides which
 * lamp states are seen, and the editor is reset and reopened to show that it reads the current
 * state.
 */
#include "support/ProcessorFixture.h"
#include "state/ParameterIds.h"

#include "editor/PluginEditor.h"

using namespace testutil;

namespace
{
struct EditorFixture : ::testing::Test
{
    // Declared before the editor, so it is destroyed after it: the editor never outlives the
    // processor it was made for.
    GuipluginAudioProcessor processor;
    std::unique_ptr<GuipluginAudioProcessorEditor> editor;

    void open()
    {
        // The cast yields null if createEditor returns some other editor type. open() may run
        // again after editor.reset(), giving a fresh editor on the same processor.
        editor.reset (dynamic_cast<GuipluginAudioProcessorEditor*> (processor.createEditor()));
        ASSERT_NE (editor, nullptr);
    }

    juce::Component* child (const juce::String& name) const
    {
        // Only direct children are searched, and the first with the name wins. The result is
        // nullptr when none matches, which the ASSERT_NE in the place test reports.
        for (auto* c : editor->getChildren())
            if (c->getName() == name)
                return c;
        return nullptr;
    }

    /** A click as the user makes it: JUCE delivers it through the message loop. */
    static void click (juce::Button& b)
    {
        b.triggerClick();
        // triggerClick only posts the click. Running pending messages lets the button's handler
        // and the parameter change land before the next check.
        ASSERT_TRUE (runPendingMessages());
    }

    static juce::MouseEvent mouseEvent (juce::Component& c, juce::ModifierKeys mods, int clicks)
    {
        // The event sits at the component's centre, with c as both its component and its
        // originator. The same time serves as event time and mouse-down time, so a click count of
        // 2 reads as a double click.
        const juce::Point<float> centre = c.getLocalBounds().getCentre().toFloat();
        const auto now = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(), centre, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                 &c, &c, now, centre, now, clicks, false };
    }

    /** Lit means showing the logo: the product lamp's second frame, the icon lamp's first. */
    bool productLampLit() const { return editor->productLamp.getToggleState(); }
    bool iconLampLit() const { return ! editor->iconLamp.getToggleState(); }
};
} // namespace

TEST_F (EditorFixture, FixedSizeAndEveryControlAtItsPlace)
{
    open();
    // The size is fixed at 983 × 380, and isResizable must stay false for these places to hold.
    EXPECT_EQ (editor->getWidth(), 983);
    EXPECT_EQ (editor->getHeight(), 380);
    EXPECT_FALSE (editor->isResizable());

    struct Place
    {
        const char* name;
        int x, y, w, h;
    };
    // clang-format off
    const Place places[] = {
        { "Knob1", 460, 131, 62, 159 },  { "Knob2", 55, 241, 62, 62 },    { "Knob3", 26, 67, 119, 119 },
        { "Knob4", 286, 122, 186, 186 }, { "Knob5", 731, 174, 119, 119 }, { "Knob6", 681, 68, 119, 119 },
        { "Knob7", 864, 241, 62, 62 },   { "Knob8", 181, 68, 119, 119 },  { "Knob9", 132, 174, 119, 119 },
        { "Knob10", 510, 122, 186, 186 }, { "Knob11", 837, 67, 119, 119 },
        { "Save Button", 640, 12, 22, 45 },  { "Delete Button", 724, 12, 22, 45 },
        { "Previous Preset Button", 582, 12, 22, 45 }, { "Next Preset Button", 607, 12, 22, 45 },
        { "H1H2 Button", 456, 270, 70, 41 }, { "poweR Button", 52, 0, 70, 41 },
        { "tarvo2poweR Button", 401, 323, 358, 188 }, { "icoNpoweR Button", 454, 57, 73, 73 },
        { "Pop Reduction", 570, 72, 106, 12 }, { "Crush Reduction", 570, 108, 106, 12 },
    };
    // clang-format on

    for (const auto& p : places)
    {
        SCOPED_TRACE (p.name);
        auto* c = child (p.name);
        ASSERT_NE (c, nullptr);
        // Each control is compared by its bounds in the editor's own coordinates.
        EXPECT_EQ (c->getBounds(), juce::Rectangle<int> (p.x, p.y, p.w, p.h));
    }

    EXPECT_EQ (editor->presetBox.getBounds(), juce::Rectangle<int> (360, 11, 204, 24));
    EXPECT_EQ (editor->outputMeter.getBounds(), juce::Rectangle<int> (108, 330, 983, 40));
    EXPECT_EQ (editor->outputMeter.leftStrip.getBounds(), juce::Rectangle<int> (0, 0, 242, 40));
    EXPECT_EQ (editor->outputMeter.rightStrip.getBounds(), juce::Rectangle<int> (527, 0, 242, 40));

    // the gain-reduction bars were added in free space: they cover no other control
    for (auto* meter : { &editor->popReduction, &editor->crushReduction })
        for (auto* other : editor->getChildren())
            EXPECT_TRUE (other == meter || ! other->getBounds().intersects (meter->getBounds())) << other->getName();
}

TEST_F (EditorFixture, StackingOrderIsTheOrderOfAdding)
{
    open();
    juce::StringArray expected;
    for (int i = 1; i <= 11; ++i)
        expected.add ("Knob" + juce::String (i));

    juce::StringArray actual;
    for (auto* c : editor->getChildren())
    {
        // The meter and the preset box carry no name that the list could match, so they are
        // identified by address and labelled by hand.
        if (c == &editor->outputMeter) actual.add ("meter");
        else if (c == &editor->presetBox) actual.add ("presets");
        else actual.add (c->getName());
    }

    expected.addArray ({ "meter", "Pop Reduction", "Crush Reduction", "Key Lamp", "presets", "Save Button", "Delete Button", "Previous Preset Button",
                         "Next Preset Button", "H1H2 Button", "tarvo2poweR Button", "icoNpoweR Button", "poweR Button", "Zoom Button" });
    // Knob1 to Knob11 come first, so every knob lies beneath the meter, the bars, the buttons and
    // the lamps.
    EXPECT_EQ (actual, expected);
}

TEST_F (EditorFixture, DoubleClickResetsEveryKnobToItsDefault)
{
    open();
    // Five knobs start away from their defaults. Heat is left alone, so its case checks that a
    // reset of a knob already at its default (1.0) changes nothing.
    setReal (processor, Params::wetDry, 40.0f);
    setReal (processor, Params::mudCut, 50.0f);
    setReal (processor, Params::pop, 20.0f);
    setReal (processor, Params::crush, 5.0f);
    setReal (processor, Params::width, 3.0f);

    struct Case
    {
        int knob;
        const char* id;
        float before;
        float after;
    };
    // clang-format off
    const Case cases[] = {
        { 0, Params::wetDry, 40.0f, 100.0f }, { 4, Params::pop, 20.0f, -10.0f }, { 5, Params::crush, 5.0f, 0.0f },
        { 2, Params::mudCut, 50.0f, 20.0f }, { 10, Params::width, 3.0f, 2.3f }, { 3, Params::heat, 1.0f, 1.0f },
    };
    // clang-format on

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        // Knob indices start at 0: knobs[0] is Wet/Dry and knobs[3] is Heat.
        auto& knob = *editor->knobs[(size_t) c.knob];
        EXPECT_EQ (real (processor, c.id), c.before);
        // The handler is called directly, not through the message loop, so the reset shows at
        // once.
        knob.mouseDoubleClick (mouseEvent (knob, {}, 2));
        EXPECT_EQ (real (processor, c.id), c.after);
    }

    // A single click with Option (alt) held does the same on Crush.
    setReal (processor, Params::crush, 7.0f);
    auto& crush = *editor->knobs[5];
    // The down carries Alt with the left button held. The up carries Alt alone, as the button has
    // been released by then.
    crush.mouseDown (mouseEvent (crush, juce::ModifierKeys (juce::ModifierKeys::altModifier | juce::ModifierKeys::leftButtonModifier), 1));
    crush.mouseUp (mouseEvent (crush, juce::ModifierKeys (juce::ModifierKeys::altModifier), 1));
    EXPECT_EQ (real (processor, Params::crush), 0.0f);
}

TEST_F (EditorFixture, PowerSwitchAndLampsWithPowerOffAtOpening)
{
    open();
    // With power off, the power handler runs while the editor opens, so both lamps start lit.
    EXPECT_FALSE (editor->powerButton.getToggleState()); // first frame: lit at ON
    EXPECT_TRUE (productLampLit());
    EXPECT_TRUE (iconLampLit());

    // The click sets power to 1, and both logos go dark.
    click (editor->powerButton);
    EXPECT_EQ (real (processor, Params::power), 1.0f);
    EXPECT_FALSE (productLampLit());
    EXPECT_FALSE (iconLampLit());

    // The host turns it back off: both logos light again.
    setReal (processor, Params::power, 0.0f);
    EXPECT_FALSE (editor->powerButton.getToggleState());
    EXPECT_TRUE (productLampLit());
    EXPECT_TRUE (iconLampLit());

    // Lamps ignore clicks and never touch a parameter.
    const auto state = saveState (processor);
    click (editor->productLamp);
    click (editor->iconLamp);
    EXPECT_TRUE (productLampLit());
    EXPECT_TRUE (iconLampLit());
    EXPECT_EQ (saveState (processor), state);
}

TEST_F (EditorFixture, PowerSwitchAndLampsWithPowerOnAtOpening)
{
    // Power is set before the editor exists, so no power handler runs when it opens.
    setReal (processor, Params::power, 1.0f);
    open();
    EXPECT_TRUE (editor->powerButton.getToggleState());
    EXPECT_FALSE (productLampLit()); // no handler has run: product lamp dark
    EXPECT_TRUE (iconLampLit());     // icon lamp lit

    // Before the power handler has run, a click darkens the icon lamp and it stays so...
    click (editor->iconLamp);
    EXPECT_FALSE (iconLampLit());

    // ...until the power handler first runs.
    setReal (processor, Params::power, 0.0f);
    EXPECT_TRUE (productLampLit());
    // The icon lamp's toggle stays true after the handler runs, so it is still dark, unlike the
    // product lamp.
    EXPECT_FALSE (editor->iconLamp.getToggleState());
}

TEST_F (EditorFixture, H1H2SwitchIsOneGestureAndFollowsAutomation)
{
    struct Gestures : juce::AudioProcessorListener
    {
        int begins = 0, ends = 0;
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++begins; }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++ends; }
    } gestures;

    open();
    EXPECT_FALSE (editor->h1h2Button.getToggleState()); // follows the parameter, not its initial ON
    // The listener is added after opening, so it counts only the gestures of the click below.
    processor.addListener (&gestures);

    click (editor->h1h2Button);
    EXPECT_EQ (real (processor, Params::h1h2), 1.0f);
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 1);

    // A change from automation must move the switch without any click.
    setReal (processor, Params::h1h2, 0.0f);
    EXPECT_FALSE (editor->h1h2Button.getToggleState());
    processor.removeListener (&gestures);
}

TEST_F (EditorFixture, MeterShowsTheFrameOfEachLevel)
{
    open();
    auto& meter = editor->outputMeter;

    auto snapshotAt = [&] (FilmStripComponent& strip, float value) {
        // The level is stored in the strip's atomic value before it is drawn. The snapshot then
        // paints the frame chosen from that value.
        strip.value.store (value);
        return strip.createComponentSnapshot (strip.getLocalBounds());
    };
    // The expected picture: the strip's frame drawn straight over the bar, whatever level
    // would choose it.
    auto frameImage = [&] (FilmStripComponent& strip, int frame) {
        juce::Image image (juce::Image::ARGB, strip.getWidth(), strip.getHeight(), true);
        juce::Graphics g (image);
        strip.filmStrip.drawFrame (g, frame, strip.getLocalBounds());
        return image;
    };
    auto same = [] (const juce::Image& a, const juce::Image& b) {
        if (a.getBounds() != b.getBounds())
            return false;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    };

    // Frame = trunc (15 × level) for levels from 0, the full bar (14) from 14/15 upward, the
    // empty one below 0. Worked out by hand: 15 × 0.06 = 0.9, 15 × 0.07 = 1.05, 15 × 0.33 = 4.95,
    // 15 × 0.5 = 7.5, 15 × 0.85 = 12.75, 15 × 0.93 = 13.95, 15 × 0.95 = 14.25.
    struct Case
    {
        bool left;
        float level;
        // Further worked values: 15 × 0.2 = 3.0 gives frame 3, 15 × 0.34 = 5.1 gives 5, and 15 ×
        // 0.55 = 8.25 gives 8. A level of -0.5 falls below 0 and shows the empty frame 0.
        int frame;
    };
    // clang-format off
    const Case cases[] = {
        { true, 0.0f, 0 },   { false, 0.0f, 0 },  { true, -0.5f, 0 },  { true, 0.06f, 0 },
        { false, 0.07f, 1 }, { false, 0.2f, 3 },  { true, 0.33f, 4 },  { true, 0.34f, 5 },
        { true, 0.5f, 7 },   { false, 0.55f, 8 }, { true, 0.85f, 12 }, { false, 0.93f, 13 },
        { true, 0.95f, 14 }, { true, 1.0f, 14 },  { true, 1.3f, 14 },  { false, 1.3f, 14 },
    };
    // clang-format on

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.left ? "left " : "right ") + juce::String (c.level));
        auto& strip = c.left ? meter.leftStrip : meter.rightStrip;
        const auto shown = snapshotAt (strip, c.level);
        EXPECT_TRUE (same (shown, frameImage (strip, c.frame)));
        // Comparing with the neighbouring frame (frame 1 when the expected frame is 0) shows the
        // two frames differ. Without it, a match could pass only because neighbouring frames look
        // alike.
        EXPECT_FALSE (same (shown, frameImage (strip, c.frame == 0 ? 1 : c.frame - 1)));
    }
}

TEST_F (EditorFixture, ReopenedEditorShowsTheCurrentState)
{
    open();
    setReal (processor, Params::heat, 1.6f);
    setReal (processor, Params::h1h2, 1.0f);
    // Destroying the editor leaves the processor and its parameters as they were set.
    editor.reset();

    open();
    // The value is read as a double from the slider, so it is compared within a tolerance.
    EXPECT_NEAR (editor->knobs[3]->getValue(), 1.6, 1.0e-6);
    EXPECT_TRUE (editor->h1h2Button.getToggleState());
    EXPECT_EQ (editor->productLampFlag, true); // power handler ran at opening (power off)
}
