/*
 * Builds the plug-in window and keeps it in step with the processor. The constructor creates the
 * knobs, meters, lamps, preset box and buttons, and wires the click handlers and parameter
 * attachments. It then turns off keyboard focus for every control except text fields, and sizes
 * the window, which runs resized(). faceLayout() is the one table of controls, places and looks.
 * The constructor sets the looks from it, the destructor clears them, and resized() places each
 * control, converting design units through toPixels(). In the Standalone app,
 * parentHierarchyChanged() moves a Ctrl/Cmd+Q listener to whichever top-level window currently
 * holds the editor.
 */
#include "editor/PluginEditor.h"
#include "state/ParameterTable.h"

#include "editor/look/FacePrint.h"
#include "editor/pictures/PictureCache.h"

#include <BinaryData.h>

namespace
{
// Decoded once per process and shared by every editor.
juce::Image picture (const char* data, int size)
{
    return PictureCache::getInstance()->getPicture (data, (size_t) size);
}
} // namespace

GuipluginAudioProcessorEditor::GuipluginAudioProcessorEditor (GuipluginAudioProcessor& p)
    : juce::AudioProcessorEditor (p),
      audioProcessor (p),
      presetBox (*p.presetManager),
      outputMeter (p.meterLevels.outputLeft, p.meterLevels.outputRight),
      popReduction (p.vcaReduction, p.publishedBlocks),
      crushReduction (p.fetReduction, p.publishedBlocks),
      keyLamp (p.keyDriving, p.publishedBlocks)
{
    // Every knob must exist before resized() can do any work, because faceLayout() dereferences
    // each of them; they are named Knob1 to Knob11.
    for (size_t i = 0; i < knobs.size(); ++i)
    {
        knobs[i] = std::make_unique<ValueKnob> ("Knob" + juce::String ((int) i + 1));
        addAndMakeVisible (*knobs[i]);
    }

    addAndMakeVisible (outputMeter);
    popReduction.setName ("Pop Reduction");
    crushReduction.setName ("Crush Reduction");
    addAndMakeVisible (popReduction);
    addAndMakeVisible (crushReduction);
    keyLamp.setName ("Key Lamp");
    addAndMakeVisible (keyLamp);

    addAndMakeVisible (presetBox);

    struct PresetButton
    {
        ZavirOdidizoSimpleButton& button;
        juce::Image image;
        std::function<void()> action;
    };
    // Each preset button's action only forwards to presetBox, which does the saving, deleting and
    // stepping.
    PresetButton presetButtons[] = {
        { saveButton, picture (BinaryData::save_button_png, BinaryData::save_button_pngSize), [this] { presetBox.savePreset(); } },
        { deleteButton, picture (BinaryData::delete_button_png, BinaryData::delete_button_pngSize), [this] { presetBox.deleteSelectedPreset(); } },
        { previousButton, picture (BinaryData::previous_button_png, BinaryData::previous_button_pngSize), [this] { presetBox.selectPreviousPreset(); } },
        { nextButton, picture (BinaryData::next_button_png, BinaryData::next_button_pngSize), [this] { presetBox.selectNextPreset(); } },
    };

    for (auto& b : presetButtons)
    {
        b.button.image = b.image;
        b.button.onClick = b.action;
        addAndMakeVisible (b.button);
    }

    // Handlers go in before the attachments, so the attachments' first update runs them.
    struct Toggle
    {
        Retrotogglebutton& button;
        juce::Image image;
        bool initiallyOn;
        std::function<void()> handler;
    };
    // The H1H2 and power switches start on. H1H2 has no handler: its state goes to the processor
    // only through its attachment below.
    Toggle toggles[] = {
        { h1h2Button, picture (BinaryData::h1h2_switch_png, BinaryData::h1h2_switch_pngSize), true, nullptr },
        { productLamp, picture (BinaryData::product_lamp_png, BinaryData::product_lamp_pngSize), false, [this] { productLampClicked(); } },
        { iconLamp, picture (BinaryData::icon_lamp_png, BinaryData::icon_lamp_pngSize), false, [this] { iconLampClicked(); } },
        { powerButton, picture (BinaryData::power_switch_png, BinaryData::power_switch_pngSize), true, [this] { powerChanged(); } },
    };

    for (auto& t : toggles)
    {
        t.button.image = t.image;
        // Without notification, so setting the starting picture fires no click message.
        t.button.setToggleState (t.initiallyOn, juce::dontSendNotification);
        addAndMakeVisible (t.button);
        if (t.handler != nullptr)
            t.button.onClick = t.handler;
    }

    // Rows with a null look keep their default drawing; the destructor resets the same rows to
    // nullptr, so no control is left pointing at a look member once the editor goes.
    for (const auto& row : faceLayout())
        if (row.look != nullptr)
            row.control.setLookAndFeel (row.look);

    auto& state = *audioProcessor.parameters;

    std::vector<juce::Rectangle<int>> printed;
    // The value bubble is given every printed area's rectangle to keep clear of.
    for (const auto& p : printedAreas)
        printed.push_back (p.area);
    valueBubble.keepClearOf (std::move (printed));

    for (size_t i = 0; i < knobs.size(); ++i)
    {
        // Knob i takes row i of parameterTable; faceLayout's static_assert ties the knob count to
        // the rows it lists.
        const auto& row = parameterTable[i];
        auto* parameter = state.getParameter (row.id);
        jassert (parameter != nullptr); // every control has its parameter
        // In a release build a missing parameter leaves that knob with a null attachment, no
        // bubble and no typed entry, rather than stopping.
        if (parameter == nullptr)
            continue;

        // The attachment must exist before valueEntry.add, which is handed a reference to it.
        sliderAttachments[i] = std::make_unique<KnobAttachment> (*parameter, row, *knobs[i]);
        valueBubble.watch (*knobs[i], row.id, row.name);
        valueEntry.add (*knobs[i], *sliderAttachments[i]);
    }

    // The two switches use JUCE's own ButtonAttachment. A missing id skips that switch, so
    // buttonAttachments may hold fewer than two.
    for (auto [id, button] : { std::pair<const char*, juce::Button*> { Params::h1h2, &h1h2Button },
                               std::pair<const char*, juce::Button*> { Params::power, &powerButton } })
    {
        jassert (state.getParameter (id) != nullptr);
        if (state.getParameter (id) != nullptr)
            buttonAttachments.push_back (std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (state, id, *button));
    }

    // Added before the focus loop below, so the zoom button loses keyboard focus too; a child
    // added after that loop would keep its own setting.
    addAndMakeVisible (zoom.button);

    // Return and Space act on a control only where the user sent the keyboard: no control on
    // the face takes it, neither with a click nor when the window gets the keyboard back. Its
    // text fields (a typed value, the preset name) are the only things that do.
    for (auto* c : getChildren())
        if (dynamic_cast<juce::TextEditor*> (c) == nullptr)
            c->setWantsKeyboardFocus (false);

    setResizable (false, false);
    // 1200 / 1.22 truncates to 983 and 464 / 1.22 to 380, the design size in window pixels; the
    // call runs resized().
    setSize ((int) (1200.0f / guiScale), (int) (464.0f / guiScale));
}

GuipluginAudioProcessorEditor::~GuipluginAudioProcessorEditor()
{
    // The SafePointer is null if the window has already gone, so the listener is only removed from
    // a live window.
    if (quitKeyWindow != nullptr)
        quitKeyWindow->removeKeyListener (&quitKey);
    for (const auto& row : faceLayout())
        if (row.look != nullptr)
            row.control.setLookAndFeel (nullptr);
}

// Builds a new vector on each call, holding references to member controls, so it is valid only
// while every knob exists.
std::vector<GuipluginAudioProcessorEditor::FaceRow> GuipluginAudioProcessorEditor::faceLayout()
{
    static_assert (numKnobs == 11, "every knob has its row below");
    // Design rows are in the background's pixels and pass through toPixels(); window rows are used
    // as given.
    constexpr auto design = FaceRow::design, window = FaceRow::window;

    // The knobs are the parameter table's first rows, in its order. The gain-reduction bars and
    // the key lamp sit where the art places their wells (resources/art/layout.py, GR_METERS).
    // clang-format off
    return {
        { *knobs[0],      { 562, 160, 76, 195 },    design, &faderLook },       // Wet/Dry fader
        { *knobs[1],      { 68, 295, 76, 76 },      design, &smallKnobLook },   // Input Gain
        { *knobs[2],      { 32, 82, 146, 146 },     design, &mediumKnobLookB }, // Mud Cut
        { *knobs[3],      { 350, 150, 227, 227 },   design, &largeKnobLookA },  // Heat
        { *knobs[4],      { 892, 213, 146, 146 },   design, &mediumKnobLookA }, // Pop
        { *knobs[5],      { 832, 84, 146, 146 },    design, &mediumKnobLookA }, // Crush
        { *knobs[6],      { 1055, 295, 76, 76 },    design, &smallKnobLook },   // Output Gain
        { *knobs[7],      { 222, 84, 146, 146 },    design, &mediumKnobLookA }, // Boom
        { *knobs[8],      { 162, 213, 146, 146 },   design, &mediumKnobLookA }, // Thump
        { *knobs[9],      { 623, 150, 227, 227 },   design, &largeKnobLookB },  // Airz
        { *knobs[10],     { 1022, 82, 146, 146 },   design, &mediumKnobLookB }, // Width
        { presetBox,      { 440, 14, 250, 30 },     design, &presetLook },
        { saveButton,     { 781, 15, 28, 56 },      design, nullptr },
        { deleteButton,   { 884, 15, 28, 56 },      design, nullptr },
        { previousButton, { 711, 15, 28, 56 },      design, nullptr },
        { nextButton,     { 741, 15, 28, 56 },      design, nullptr },
        { h1h2Button,     { 557, 330, 86, 51 },     design, nullptr },
        { powerButton,    { 64, 1, 86, 51 },        design, nullptr },
        { productLamp,    { 490, 395, 437, 230 },   design, nullptr },
        { iconLamp,       { 555, 70, 90, 90 },      design, nullptr },
        { outputMeter,    { 132, 403, 1200, 50 },   design, nullptr },
        { popReduction,   { 570, 72, 106, 12 },     window, nullptr },
        { crushReduction, { 570, 108, 106, 12 },    window, nullptr },
        { keyLamp,        { 322, 66, 44, 14 },      window, nullptr },
    };
    // clang-format on
}

juce::Rectangle<int> GuipluginAudioProcessorEditor::toPixels (float x, float y, float w, float h) const noexcept
{
    // Truncates toward zero. Heat's { 350, 150, 227, 227 } becomes (286, 122, 186, 186), since 350
    // / 1.22 is 286.9 and 227 / 1.22 is 186.07.
    return { (int) (x / guiScale), (int) (y / guiScale), (int) (w / guiScale), (int) (h / guiScale) };
}

void GuipluginAudioProcessorEditor::setScaleFactor (float newScale)
{
    // Only the zoom takes the host's scale; guiScale and the design-to-pixel mapping stay as they
    // are.
    zoom.setHostScale (newScale);
}

void GuipluginAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff323e44));
    g.setColour (juce::Colours::black);
    // Fetched from the cache on every paint. It is drawn into 983 x 380, the background's 1200 x
    // 464 divided by guiScale, matching the window size.
    backgroundImage = picture (BinaryData::background_png, BinaryData::background_pngSize);
    g.drawImage (backgroundImage, juce::Rectangle<float> (0.0f, 0.0f, 983.0f, 380.0f));
}

void GuipluginAudioProcessorEditor::paintOverChildren (juce::Graphics& g)
{
    // Painted after the children, so the bubble sits over the knobs it describes.
    valueBubble.paint (g);
}

void GuipluginAudioProcessorEditor::resized()
{
    // faceLayout() dereferences every knob, so a resize before the constructor has made the last
    // one must do nothing.
    if (knobs.back() == nullptr) // still being built
        return;

    for (const auto& row : faceLayout())
    {
        const auto& p = row.place;
        // Window rows are rounded as given, so popReduction's { 570, 72, 106, 12 } is placed at
        // exactly those pixels.
        row.control.setBounds (row.units == FaceRow::design ? toPixels (p.getX(), p.getY(), p.getWidth(), p.getHeight())
                                                            : p.toNearestInt());
    }
}

void GuipluginAudioProcessorEditor::parentHierarchyChanged()
{
    // Only the Standalone app gets the quit key; inside a host, the host's window is left alone.
    if (audioProcessor.wrapperType != juce::AudioProcessor::wrapperType_Standalone)
        return;

    auto* window = getTopLevelComponent();
    // Same window as before: the listener is already in place, and adding it again would register
    // it twice.
    if (window == quitKeyWindow.getComponent())
        return;

    if (quitKeyWindow != nullptr)
        quitKeyWindow->removeKeyListener (&quitKey);
    // While the editor is itself the top-level component (not yet in a window), no listener is
    // held.
    quitKeyWindow = window != this ? window : nullptr;
    if (quitKeyWindow != nullptr)
        quitKeyWindow->addKeyListener (&quitKey);
}

bool GuipluginAudioProcessorEditor::QuitKey::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    // Ctrl on Linux and Windows, Cmd on a Mac.
    if (key != juce::KeyPress ('q', juce::ModifierKeys::commandModifier, 0))
        return false;

    // With no application instance nothing quits, but the key is still reported as handled.
    if (auto* app = juce::JUCEApplicationBase::getInstance())
        app->systemRequestedQuit();
    return true;
}

// Lamp states are set without notification: they change only the picture.
void GuipluginAudioProcessorEditor::powerChanged()
{
    // Each power change flips both flags and leaves the lamps opposite each other. Starting with
    // both flags false: the product lamp turns on with its flag true, the icon lamp stays off with
    // its flag true; the next change swaps them.
    productLamp.setToggleState (! productLampFlag, juce::dontSendNotification);
    productLampFlag = ! productLampFlag;
    iconLamp.setToggleState (iconLampFlag, juce::dontSendNotification);
    iconLampFlag = ! iconLampFlag;
}

void GuipluginAudioProcessorEditor::productLampClicked()
{
    // After powerChanged() the product lamp's state equals productLampFlag, so a click on it is
    // put back to what power last set.
    productLamp.setToggleState (productLampFlag, juce::dontSendNotification);
}

void GuipluginAudioProcessorEditor::iconLampClicked()
{
    // After powerChanged() the icon lamp's state equals !iconLampFlag, so a click on it is
    // likewise put back to what power last set.
    iconLamp.setToggleState (! iconLampFlag, juce::dontSendNotification);
}
