// Values by hand on the knobs: what reaches the host as gestures, the knob's menu, typed values
// and fine moves.
#include "support/ProcessorFixture.h"
#include "state/ParameterTable.h"

#include "editor/PluginEditor.h"

using namespace testutil;

namespace
{
/** Counts a parameter's gestures as a host sees them. */
struct GestureCounter : juce::AudioProcessorParameter::Listener
{
    // The counter registers in its constructor and unregisters in its destructor, so it only sees
    // what happens while it is alive.
    explicit GestureCounter (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
    ~GestureCounter() override { parameter.removeListener (this); }

    // A value change counts as outside only when no gesture is open. For example, begin, change,
    // end gives begins 1, ends 1, changesOutside 0, while a change with no begin gives
    // changesOutside 1.
    void parameterValueChanged (int, float) override { changesOutside += depth == 0 ? 1 : 0; }
    void parameterGestureChanged (int, bool starting) override
    {
        (starting ? begins : ends) += 1;
        depth += starting ? 1 : -1;
    }

    juce::AudioProcessorParameter& parameter;
    // depth goes up on each gesture start and down on each end, so nested gestures also leave it
    // at zero only once all have ended.
    int begins = 0, ends = 0, depth = 0, changesOutside = 0;
};

struct ValueEntryFixture : ::testing::Test
{
    GuipluginAudioProcessor processor;
    std::unique_ptr<GuipluginAudioProcessorEditor> editor { dynamic_cast<GuipluginAudioProcessorEditor*> (processor.createEditor()) };

    // The knob is looked up by casting the parameter index, which relies on knobs being in the
    // parameter table's order.
    ValueKnob& knob (ParameterIndex i) { return *editor->knobs[(size_t) i]; }
    float value (ParameterIndex i) { return real (processor, parameterRow (i).id); }

    // The event sits at the component's centre plus offset, while its mouse-down position is
    // always the centre. A drag's offset is therefore measured from where the button went down.
    static juce::MouseEvent mouse (juce::Component& c, juce::Point<float> offset, juce::ModifierKeys mods, int clicks = 1)
    {
        const auto at = c.getLocalBounds().getCentre().toFloat() + offset;
        // The time is static, so it carries over between calls and between tests. It grows by 10
        // ms on every event, so each event is later than the one before.
        static auto time = juce::Time::getCurrentTime();
        time += juce::RelativeTime::milliseconds (10); // the slider ignores a wheel event of the same time as the last
        return { juce::Desktop::getInstance().getMainMouseSource(), at, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                 &c, &c, time, c.getLocalBounds().getCentre().toFloat(), time, clicks, false };
    }

    /** Presses the left button on the knob, moves up by `up` pixels in `steps` moves, lets go. */
    static void drag (ValueKnob& k, float up, juce::ModifierKeys keys = {}, int steps = 4)
    {
        // withFlags adds the left button to any keys given, for example Shift for a fine drag.
        const auto down = keys.withFlags (juce::ModifierKeys::leftButtonModifier);
        k.mouseDown (mouse (k, {}, down));
        // With up 60 and 4 steps, the drags go to offsets -15, -30, -45 and -60.
        for (int i = 1; i <= steps; ++i)
            k.mouseDrag (mouse (k, { 0.0f, -up * (float) i / (float) steps }, down));
        // The release passes the keys without the left button, as a button release reports them.
        k.mouseUp (mouse (k, { 0.0f, -up }, keys));
    }

    // The menu is walked for the first item whose text matches, and its action is run. The ASSERT
    // and FAIL end only this helper, but both still mark the test as failed.
    void choose (ValueKnob& k, const juce::String& itemText)
    {
        const auto menu = editor->valueEntry.menuFor (k);
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().text == itemText)
            {
                ASSERT_NE (it.getItem().action, nullptr);
                it.getItem().action();
                return;
            }
        FAIL() << "no item " << itemText;
    }

    // typeInto returns false if no field opened, and otherwise whatever commitField returns. On a
    // failed commit the field can stay open, so callers may need cancelField.
    bool typeInto (ValueKnob& k, const juce::String& text)
    {
        editor->valueEntry.openField (k);
        auto* field = editor->valueEntry.getOpenField();
        if (field == nullptr)
            return false;
        field->setText (text);
        return editor->valueEntry.commitField();
    }
};

/** A host that offers one entry of its own for every parameter. */
struct HostWithMenus : juce::AudioProcessorEditorHostContext
{
    struct Menu : juce::HostProvidedContextMenu
    {
        const juce::AudioProcessorParameter* parameter;
        int* chosen;
        // The one entry's action increments whatever counter the menu points at.
        juce::PopupMenu getEquivalentPopupMenu() const override
        {
            juce::PopupMenu m;
            m.addItem ("Show automation for " + parameter->getName (64), [c = chosen] { ++*c; });
            return m;
        }
        // This does nothing, because the tests only read the equivalent popup menu.
        void showNativeMenu (juce::Point<int>) const override {}
    };

    // Each call builds a fresh menu for the parameter asked about, wired to this host's counter.
    std::unique_ptr<juce::HostProvidedContextMenu> getContextMenuForParameter (const juce::AudioProcessorParameter* p) const override
    {
        auto m = std::make_unique<Menu>();
        m->parameter = p;
        m->chosen = &chosen;
        return m;
    }

    // The counter is mutable because the const getContextMenuForParameter hands out a writable
    // pointer to it.
    mutable int chosen = 0;
};
} // namespace

TEST_F (ValueEntryFixture, EveryDragResetAndTypedValueIsOneGestureForTheHost)
{
    ASSERT_NE (editor, nullptr);
    struct Case
    {
        const char* what;
        ParameterIndex parameter;
        // act gets the fixture as well as the knob, so menu and typing cases can reach choose and
        // typeInto.
        std::function<void (ValueEntryFixture&, ValueKnob&)> act;
        int gestures;
    };
    const Case cases[] = {
        { "a drag", ParameterIndex::heat, [] (auto&, auto& k) { drag (k, 60.0f); }, 1 },
        { "a fine drag", ParameterIndex::inputGain, [] (auto&, auto& k) { drag (k, 60.0f, juce::ModifierKeys::shiftModifier); }, 1 },
        { "a click that moves nothing", ParameterIndex::heat, [] (auto&, auto& k) { drag (k, 0.0f); }, 0 },
        { "a double-click", ParameterIndex::width,
          [] (auto&, auto& k) {
              const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
              k.mouseDown (mouse (k, {}, left));
              k.mouseUp (mouse (k, {}, {}));
              k.mouseDown (mouse (k, {}, left, 2));
              k.mouseUp (mouse (k, {}, {}, 2));
              k.mouseDoubleClick (mouse (k, {}, {}, 2));
          },
          1 },
        { "an Alt-click", ParameterIndex::crush,
          [] (auto&, auto& k) {
              k.mouseDown (mouse (k, {}, juce::ModifierKeys (juce::ModifierKeys::altModifier | juce::ModifierKeys::leftButtonModifier)));
              k.mouseUp (mouse (k, {}, juce::ModifierKeys::altModifier));
          },
          1 },
        { "a wheel step", ParameterIndex::boom,
          [] (auto&, auto& k) {
              // The fields are deltaX, deltaY, reversed, smooth and inertial, so this is one
              // vertical step of 50/256.
              juce::MouseWheelDetails wheel { 0.0f, 50.0f / 256.0f, false, false, false };
              k.mouseWheelMove (mouse (k, {}, {}), wheel);
          },
          1 },
        { "Reset to default in the menu", ParameterIndex::mudCut, [] (auto& f, auto& k) { f.choose (k, "Reset to default"); }, 1 },
        { "a typed value", ParameterIndex::outputGain, [] (auto& f, auto& k) { EXPECT_TRUE (f.typeInto (k, "-6 dB")); }, 1 },
        { "a typed value the knob already has", ParameterIndex::outputGain, [] (auto& f, auto& k) { EXPECT_TRUE (f.typeInto (k, "-12")); }, 0 },
        { "typed nonsense", ParameterIndex::outputGain,
          [] (auto& f, auto& k) {
              EXPECT_FALSE (f.typeInto (k, "loud"));
              // The nonsense leaves the field open, so it is cancelled before the next case opens
              // one.
              f.editor->valueEntry.cancelField();
          },
          0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto& row = parameterRow (c.parameter);
        // Away from the default and the ends, so every action has room to change the value.
        setReal (processor, row.id, juce::String (row.id) == Params::outputGain ? -12.0f : row.start + 0.4f * (row.end - row.start));
        const auto before = value (c.parameter);

        // The counter is made after the setup's setReal, so that change is not counted.
        GestureCounter counter (param (processor, row.id));
        c.act (*this, knob (c.parameter));

        EXPECT_EQ (counter.begins, c.gestures);
        EXPECT_EQ (counter.ends, c.gestures);
        EXPECT_EQ (counter.changesOutside, 0) << "a change outside a gesture";
        // The value must change exactly when a gesture was expected, so a zero-gesture case must
        // leave it alone.
        EXPECT_EQ (value (c.parameter) != before, c.gestures > 0);
    }
}

// Every knob is sent back to its default twice: by a bare double-click from 37 % of its range, and
// by the menu's reset from 61 %. For Heat those starting points are 1.37 and 1.61.
TEST_F (ValueEntryFixture, DoubleClickAndResetGoBackToTheDefault)
{
    ASSERT_NE (editor, nullptr);
    for (size_t i = 0; i < numKnobs; ++i)
    {
        const auto& row = parameterTable[i];
        SCOPED_TRACE (row.name);
        auto& k = knob ((ParameterIndex) i);

        setReal (processor, row.id, row.start + 0.37f * (row.end - row.start));
        k.mouseDoubleClick (mouse (k, {}, {}, 2));
        EXPECT_FLOAT_EQ (value ((ParameterIndex) i), row.defaultValue);

        setReal (processor, row.id, row.start + 0.61f * (row.end - row.start));
        choose (k, "Reset to default");
        EXPECT_FLOAT_EQ (value ((ParameterIndex) i), row.defaultValue);
    }
}

TEST_F (ValueEntryFixture, TypedValuesSetTheKnobAndNonsenseSaysSoInTheField)
{
    ASSERT_NE (editor, nullptr);
    auto& gain = knob (ParameterIndex::inputGain);

    editor->valueEntry.openField (gain);
    auto* field = editor->valueEntry.getOpenField();
    ASSERT_NE (field, nullptr);
    EXPECT_EQ (field->getParentComponent(), editor.get());
    // The field shows the value without the parameter's name.
    EXPECT_EQ (field->getText(), "0.0 dB"); // the current value, as the bubble shows it
    EXPECT_TRUE (editor->getLocalBounds().contains (field->getBounds()));

    // A comma works as the decimal mark, so "-3,5" sets -3.5 on both the parameter and the knob.
    field->setText ("-3,5");
    EXPECT_TRUE (editor->valueEntry.commitField());
    EXPECT_EQ (editor->valueEntry.getOpenField(), nullptr);
    EXPECT_FALSE (HostKeyboardFocus::hasOpenTextField (*editor)) << "the closed field still counts as open";
    EXPECT_FLOAT_EQ (value (ParameterIndex::inputGain), -3.5f);
    EXPECT_DOUBLE_EQ (gain.getValue(), -3.5);

    editor->valueEntry.openField (gain);
    field = editor->valueEntry.getOpenField();
    ASSERT_NE (field, nullptr);
    field->setText ("twelve");
    EXPECT_FALSE (editor->valueEntry.commitField());
    // The failed commit keeps the same field open and replaces the typed text with notUnderstood.
    EXPECT_EQ (editor->valueEntry.getOpenField(), field) << "the field closed on nonsense";
    EXPECT_EQ (field->getText(), ValueEntry::notUnderstood);
    EXPECT_FLOAT_EQ (value (ParameterIndex::inputGain), -3.5f);

    // "Type a value…" in the menu opens it; Escape closes it and changes nothing.
    editor->valueEntry.cancelField();
    // The field is cancelled first, so the menu's "Type a value" item opens a new field for
    // Wet/Dry.
    choose (knob (ParameterIndex::wetDry), ValueEntry::typeValueItem());
    field = editor->valueEntry.getOpenField();
    ASSERT_NE (field, nullptr);
    EXPECT_EQ (field->getText(), "100 %");
    field->setText ("70");
    field->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    ASSERT_TRUE (runPendingMessages()); // the field tells its listeners from the message loop
    EXPECT_EQ (editor->valueEntry.getOpenField(), nullptr);
    EXPECT_FLOAT_EQ (value (ParameterIndex::wetDry), 100.0f);

    // Return sets it.
    editor->valueEntry.openField (knob (ParameterIndex::wetDry));
    field = editor->valueEntry.getOpenField();
    ASSERT_NE (field, nullptr);
    // A value typed with its unit is accepted.
    field->setText ("70 %");
    field->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (runPendingMessages());
    EXPECT_EQ (editor->valueEntry.getOpenField(), nullptr);
    EXPECT_FLOAT_EQ (value (ParameterIndex::wetDry), 70.0f);
}

TEST_F (ValueEntryFixture, TheMenuOffersTypingResetAndTheHostsOwnEntries)
{
    ASSERT_NE (editor, nullptr);
    // The lambda flattens a menu's top level into its item texts, with "-" standing for a
    // separator.
    auto texts = [] (const juce::PopupMenu& menu) {
        juce::StringArray t;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            t.add (it.getItem().isSeparator ? "-" : it.getItem().text);
        return t;
    };

    // The item ends in one ellipsis character, not in the three bytes of its UTF-8 read as Latin-1.
    const auto typeItem = ValueEntry::typeValueItem();
    EXPECT_EQ (typeItem.length(), 13);
    EXPECT_EQ (typeItem.getLastCharacter(), (juce::juce_wchar) 0x2026);

    auto& pop = knob (ParameterIndex::pop);
    // With no host context, the menu has just the two editor items.
    EXPECT_EQ (texts (editor->valueEntry.menuFor (pop)), juce::StringArray (ValueEntry::typeValueItem(), ValueEntry::resetItem));

    HostWithMenus host;
    editor->setHostContext (&host);
    // With a host context, a separator and then the host's own entry follow the editor's items.
    EXPECT_EQ (texts (editor->valueEntry.menuFor (pop)),
               juce::StringArray (ValueEntry::typeValueItem(), ValueEntry::resetItem, "-", "Show automation for Pop"));
    choose (pop, "Show automation for Pop");
    EXPECT_EQ (host.chosen, 1);
    // The context is cleared because host is a local that dies before the fixture destroys the
    // editor.
    editor->setHostContext (nullptr);
}

// Heat runs linearly from 1 to 2 and every drag starts at 1. So a 50-pixel drag moves it by
// coarse, and the same drag with Shift moves it by coarse times fineFactor.
TEST_F (ValueEntryFixture, ShiftMovesInFineSteps)
{
    ASSERT_NE (editor, nullptr);
    auto& heat = knob (ParameterIndex::heat); // linear, 1 to 2

    drag (heat, 50.0f);
    const auto coarse = value (ParameterIndex::heat) - 1.0f;
    setReal (processor, Params::heat, 1.0f);
    drag (heat, 50.0f, juce::ModifierKeys::shiftModifier);
    const auto fine = value (ParameterIndex::heat) - 1.0f;
    EXPECT_GT (coarse, 0.1f);
    EXPECT_NEAR (fine, coarse * ValueKnob::fineFactor, 1.0e-3f);

    // Shift let go halfway: the first half fine, the second normal, and no jump.
    setReal (processor, Params::heat, 1.0f);
    const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    heat.mouseDown (mouse (heat, {}, left));
    // The first 25 pixels with Shift move Heat by coarse × 0.5 × fineFactor. The next 25 without
    // Shift add coarse × 0.5, for a total of coarse × 0.5 × (1 + fineFactor).
    heat.mouseDrag (mouse (heat, { 0.0f, -25.0f }, left.withFlags (juce::ModifierKeys::shiftModifier)));
    heat.mouseDrag (mouse (heat, { 0.0f, -50.0f }, left));
    heat.mouseUp (mouse (heat, { 0.0f, -50.0f }, {}));
    EXPECT_NEAR (value (ParameterIndex::heat) - 1.0f, coarse * 0.5f * (1.0f + ValueKnob::fineFactor), 1.0e-3f);

    // The wheel steps, a tenth as far with Shift.
    setReal (processor, Params::heat, 1.5f);
    const juce::MouseWheelDetails notch { 0.0f, 50.0f / 256.0f, false, false, false };
    heat.mouseWheelMove (mouse (heat, {}, {}), notch);
    const auto step = value (ParameterIndex::heat) - 1.5f;
    setReal (processor, Params::heat, 1.5f);
    heat.mouseWheelMove (mouse (heat, {}, juce::ModifierKeys::shiftModifier), notch);
    EXPECT_GT (step, 0.0f);
    EXPECT_NEAR (value (ParameterIndex::heat) - 1.5f, step * ValueKnob::fineFactor, 1.0e-3f);
}

TEST_F (ValueEntryFixture, ARightClickOpensTheMenuAndMovesNothing)
{
    ASSERT_NE (editor, nullptr);
    auto& heat = knob (ParameterIndex::heat);
    int asked = 0;
    heat.onMenuRequested = [&asked] { ++asked; };
    GestureCounter counter (param (processor, Params::heat));

    const auto right = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);
    // The drag and release follow a right-button press. Heat must stay at 1.0, the value this
    // fresh processor starts with, and no gesture may begin.
    heat.mouseDown (mouse (heat, {}, right));
    heat.mouseDrag (mouse (heat, { 0.0f, -60.0f }, right));
    heat.mouseUp (mouse (heat, { 0.0f, -60.0f }, {}));

    EXPECT_EQ (asked, 1);
    EXPECT_EQ (counter.begins, 0);
    EXPECT_FLOAT_EQ (value (ParameterIndex::heat), 1.0f);
}
