// The editor's face compared with reference pictures of it.
//
// tests/editor/looks/ holds snapshots of the editor as tarvo2-snapshot renders it at scale 1:
//   defaults.png    tarvo2-snapshot defaults.png
//   knobs-top.png   tarvo2-snapshot knobs-top.png --set knob1=100 --set knob2=24 --set knob3=80
//                   --set knob4=2 --set knob5=36 --set knob6=10 --set knob7=0 --set knob8=20
//                   --set knob9=2.5 --set knob10=3.6 --set knob11=3.6
//   meters-lit.png  tarvo2-snapshot meters-lit.png --meter 0.62 1.3 --set knob1=37
//                   --set knob4=1.45 --set knob10=2.2 --set knob2=-20 --set "H1H2 power=on"
//   reductions-lit.png  tarvo2-snapshot reductions-lit.png --reduction 7 20 --reduction-hold 12 20
//                   --meter 0.4 0.45 --set knob5=20 --set knob6=7
//   heat-scale2.png the Heat knob's square (572, 244, 372, 372) of
//                   tarvo2-snapshot defaults-x2.png --scale 2
// Remake them with those commands (and look at them) when the art is meant to change.
#include "support/ProcessorFixture.h"
#include "state/ParameterIds.h"

#include "editor/PluginEditor.h"

using namespace testutil;

namespace
{
struct Look
{
    const char* file;
    std::vector<std::pair<const char*, float>> settings;
    float leftLevel, rightLevel;
    float popReduction = 0.0f, crushReduction = 0.0f, popHeld = 0.0f, crushHeld = 0.0f; // dB
};

struct Difference
{
    int largest = 0;   // largest difference of any channel of any pixel
    int pixelsOff = 0; // pixels with a channel more than a rounding error away
};

Difference compare (const juce::Image& a, const juce::Image& b)
{
    Difference d;
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto ca = da.getPixelColour (x, y), cb = db.getPixelColour (x, y);
            const int worst = juce::jmax (std::abs (ca.getRed() - cb.getRed()), std::abs (ca.getGreen() - cb.getGreen()),
                                          std::abs (ca.getBlue() - cb.getBlue()), std::abs (ca.getAlpha() - cb.getAlpha()));
            d.largest = juce::jmax (d.largest, worst);
            d.pixelsOff += worst > 2 ? 1 : 0;
        }
    return d;
}
} // namespace

TEST (EditorLooks, FaceMatchesItsReferencePictures)
{
    // clang-format off
    const Look looks[] = {
        { "defaults.png", {}, 0.0f, 0.0f },
        { "knobs-top.png", { { Params::wetDry, 100.0f }, { Params::inputGain, 24.0f }, { Params::mudCut, 80.0f }, { Params::heat, 2.0f },
                             { Params::pop, 36.0f }, { Params::crush, 10.0f }, { Params::outputGain, 0.0f }, { Params::boom, 20.0f },
                             { Params::thump, 2.5f }, { Params::airz, 3.6f }, { Params::width, 3.6f } }, 0.0f, 0.0f },
        { "meters-lit.png", { { Params::wetDry, 37.0f }, { Params::heat, 1.45f }, { Params::airz, 2.2f }, { Params::inputGain, -20.0f },
                              { Params::h1h2, 1.0f } }, 0.62f, 1.3f },
        { "reductions-lit.png", { { Params::pop, 20.0f }, { Params::crush, 7.0f } }, 0.4f, 0.45f, -7.0f, -20.0f, -12.0f, -20.0f },
    };
    // clang-format on
    const auto folder = juce::File (TARVO2_TESTS_DIR).getChildFile ("editor/looks");

    for (const auto& look : looks)
    {
        SCOPED_TRACE (look.file);
        const auto reference = juce::ImageFileFormat::loadFrom (folder.getChildFile (look.file));
        ASSERT_TRUE (reference.isValid());

        GuipluginAudioProcessor processor;
        for (const auto& [id, value] : look.settings)
            setReal (processor, id, value);
        processor.meterLevels.outputLeft.primary = look.leftLevel;
        processor.meterLevels.outputRight.primary = look.rightLevel;
        processor.vcaReduction.publish (look.popReduction, look.popHeld);
        processor.fetReduction.publish (look.crushReduction, look.crushHeld);

        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        const auto face = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
        ASSERT_EQ (face.getWidth(), reference.getWidth());
        ASSERT_EQ (face.getHeight(), reference.getHeight());

        // the same frames drawn the same way: at most rounding differences, in a few pixels
        const auto d = compare (face, reference);
        EXPECT_LE (d.largest, 8);
        EXPECT_LE (d.pixelsOff, face.getWidth() * face.getHeight() / 1000);
    }
}

TEST (EditorLooks, AtScaleTwoKnobsAreDrawnFromTheirFullSizeFrames)
{
    const auto reference = juce::ImageFileFormat::loadFrom (juce::File (TARVO2_TESTS_DIR).getChildFile ("editor/looks/heat-scale2.png"));
    ASSERT_TRUE (reference.isValid());

    GuipluginAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    const juce::Rectangle<int> heat (286, 122, 186, 186);

    // the display scale changes while the editor is open: first 1, then 2
    const auto atOne = editor->createComponentSnapshot (heat, true, 1.0f);
    const auto atTwo = editor->createComponentSnapshot (heat, true, 2.0f);
    ASSERT_EQ (atTwo.getWidth(), reference.getWidth());
    ASSERT_EQ (atTwo.getHeight(), reference.getHeight());

    const auto d = compare (atTwo, reference);
    EXPECT_LE (d.largest, 8);
    EXPECT_LE (d.pixelsOff, atTwo.getWidth() * atTwo.getHeight() / 1000);

    // the scale-1 picture blown up is visibly softer: the comparison above tells them apart
    juce::Image blownUp (juce::Image::RGB, 372, 372, true);
    {
        juce::Graphics g (blownUp);
        g.drawImage (atOne, blownUp.getBounds().toFloat());
    }
    EXPECT_GT (compare (blownUp, reference).pixelsOff, 372 * 372 / 20);
}
