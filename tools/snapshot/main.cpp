// tarvo2-snapshot: writes a PNG of the editor as it opens, without a display.
// usage: tarvo2-snapshot OUT.png [--set NAME=VALUE ...] [--meter LEFT RIGHT] [--reduction POP CRUSH]
//                               [--reduction-hold POP CRUSH] [--bubble NAME] [--scale S]
//                               [--zoom PERCENT|all]
// The face is drawn at the zoom given (100 unless told; never the user's remembered zoom), as
// a host window shows it; "all" writes one picture per step, OUT-100.png .. OUT-200.png.
#include "ParameterAssignment.h"

#include "editor/PluginEditor.h"
#include "state/ParameterTable.h"

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <vector>

namespace
{
/** The whole text as a finite number, or false. */
bool parseNumber (const juce::String& text, float& value)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty())
        return false;

    char* end = nullptr;
    const double parsed = std::strtod (trimmed.toRawUTF8(), &end);
    if (end == nullptr || *end != '\0' || ! std::isfinite (parsed))
        return false;

    value = static_cast<float> (parsed);
    return std::isfinite (value);
}

/** The editor as a host window shows it, with its scale (the zoom) applied, on the black that
    JUCE's plug-in windows put behind an editor, at display scale `scale`. */
juce::Image snapshotAsShown (juce::AudioProcessorEditor& editor, float scale)
{
    struct Window : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
    } window;

    window.addAndMakeVisible (editor);
    window.setBounds (window.getLocalArea (&editor, editor.getLocalBounds()).withZeroOrigin());
    auto image = window.createComponentSnapshot (window.getLocalBounds(), true, scale);
    window.removeChildComponent (&editor);
    return image;
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    juce::TemporaryFile temporary (file);
    bool written = false;
    if (auto stream = temporary.getFile().createOutputStream())
        written = juce::PNGImageFormat().writeImageToStream (image, *stream) && stream->getStatus().wasOk();

    return written && temporary.overwriteTargetFileWithTemporary();
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    auto fail = [] (const juce::String& message) {
        std::cerr << "tarvo2-snapshot: " << message << "\n";
        return 2;
    };

    if (args.isEmpty() || args[0].startsWith ("-"))
        return fail ("usage: tarvo2-snapshot OUT.png [--set NAME=VALUE ...] [--meter LEFT RIGHT] [--reduction POP CRUSH] "
                     "[--reduction-hold POP CRUSH] [--bubble NAME] [--scale S] [--zoom PERCENT|all]");

    const auto output = juce::File::getCurrentWorkingDirectory().getChildFile (args[0]);
    GuipluginAudioProcessor processor;
    float scale = 1.0f;
    float meter[2] = { 0.0f, 0.0f };
    // gain reductions in dB (0 or below) of the VCA (Pop) and the FET (Crush), and the deepest
    // of the last moments, which the hold marks (by default the same)
    float reduction[2] = { 0.0f, 0.0f };
    float held[2] = { 0.0f, 0.0f };
    bool holdGiven = false;
    juce::String bubble; // a knob's parameter ID or name: show its value bubble
    std::vector<int> zooms { ZoomSettings::defaultZoom };

    for (int i = 1; i < args.size(); ++i)
    {
        if (args[i] == "--set" && i + 1 < args.size())
        {
            ParameterAssignment assignment;
            juce::String error;
            if (! ParameterAssignment::parse (args[++i], processor, assignment, error))
                return fail (error);
            assignment.apply();
        }
        else if (args[i] == "--meter" && i + 2 < args.size())
        {
            for (auto& level : meter)
                if (! parseNumber (args[++i], level))
                    return fail ("--meter needs two numbers, not " + args[i].quoted());
        }
        else if ((args[i] == "--reduction" || args[i] == "--reduction-hold") && i + 2 < args.size())
        {
            const auto option = args[i];
            holdGiven = holdGiven || option == "--reduction-hold";
            for (auto& db : option == "--reduction" ? reduction : held)
                if (! parseNumber (args[++i], db))
                    return fail (option + " needs two numbers (dB), not " + args[i].quoted());
        }
        else if (args[i] == "--bubble" && i + 1 < args.size())
        {
            bubble = args[++i];
        }
        else if (args[i] == "--scale" && i + 1 < args.size())
        {
            if (! parseNumber (args[++i], scale))
                return fail ("--scale needs a number, not " + args[i].quoted());
            scale = juce::jlimit (0.25f, 4.0f, scale);
        }
        else if (args[i] == "--zoom" && i + 1 < args.size())
        {
            const auto zoom = args[++i].trim();
            if (zoom == "all")
                zooms.assign (ZoomSettings::steps.begin(), ZoomSettings::steps.end());
            else if (zoom.containsOnly ("0123456789") && ZoomSettings::isStep (zoom.getIntValue()))
                zooms = { zoom.getIntValue() };
            else
                return fail ("--zoom takes 100, 125, 150, 175, 200 or all, not " + zoom.quoted());
        }
        else
        {
            return fail ("unknown or incomplete option " + args[i]);
        }
    }

    processor.meterLevels.outputLeft.primary = meter[0];
    processor.meterLevels.outputRight.primary = meter[1];
    // given as reductions either way: -6 and 6 both mean 6 dB less gain
    processor.vcaReduction.publish (-std::abs (reduction[0]), -std::abs (holdGiven ? held[0] : reduction[0]));
    processor.fetReduction.publish (-std::abs (reduction[1]), -std::abs (holdGiven ? held[1] : reduction[1]));

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    auto* face = dynamic_cast<GuipluginAudioProcessorEditor*> (editor.get());

    if (bubble.isNotEmpty())
    {
        juce::Slider* knob = nullptr;
        for (size_t k = 0; k < numKnobs && face != nullptr; ++k)
        {
            auto* parameter = processor.parameters->getParameter (Params::knobs[k]);
            if (parameter != nullptr
                && (bubble.equalsIgnoreCase (parameter->getParameterID())
                    || bubble.equalsIgnoreCase (parameter->getName (64))))
                knob = face->knobs[k].get();
        }
        if (knob == nullptr)
            return fail ("--bubble takes a knob's ID or name (knob1 .. knob11, \"Input Gain\", ...): " + bubble);
        face->valueBubble.showFor (*knob);
    }

    if (! output.getParentDirectory().isDirectory())
        return fail ("output folder does not exist: " + output.getParentDirectory().getFullPathName());

    for (const int zoom : zooms)
    {
        if (face != nullptr)
            face->zoom.show (zoom);

        const auto file = zooms.size() == 1 ? output
                                            : output.getSiblingFile (output.getFileNameWithoutExtension() + "-" + juce::String (zoom)
                                                                     + output.getFileExtension());
        const auto image = snapshotAsShown (*editor, scale);
        if (! writePng (image, file))
            return fail ("cannot write " + file.getFullPathName());

        std::cout << "editor snapshot " << image.getWidth() << " x " << image.getHeight() << " -> " << file.getFullPathName() << "\n";
    }
    return 0;
}
