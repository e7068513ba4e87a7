// tarvo2-snapshot: writes a PNG of the editor as it opens, without a display.
// usage: tarvo2-snapshot OUT.png [--set NAME=VALUE ...] [--meter LEFT RIGHT] [--reduction POP CRUSH]
//                               [--reduction-hold POP CRUSH] [--bubble NAME] [--scale S]
#include "ParameterAssignment.h"

#include "editor/PluginEditor.h"
#include "state/ParameterIds.h"

#include <cmath>
#include <cstdlib>
#include <iostream>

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
                     "[--reduction-hold POP CRUSH] [--bubble NAME] [--scale S]");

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
        else
        {
            return fail ("unknown or incomplete option " + args[i]);
        }
    }

    processor.meterLevels[2].primary = meter[0];
    processor.meterLevels[3].primary = meter[1];
    // given as reductions either way: -6 and 6 both mean 6 dB less gain
    processor.vcaReduction.publish (-std::abs (reduction[0]), -std::abs (holdGiven ? held[0] : reduction[0]));
    processor.fetReduction.publish (-std::abs (reduction[1]), -std::abs (holdGiven ? held[1] : reduction[1]));

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());

    if (bubble.isNotEmpty())
    {
        auto* face = dynamic_cast<GuipluginAudioProcessorEditor*> (editor.get());
        juce::Slider* knob = nullptr;
        for (int k = 0; k < 11 && face != nullptr; ++k)
        {
            auto* parameter = processor.parameters->getParameter (Params::knobs[k]);
            if (parameter != nullptr
                && (bubble.equalsIgnoreCase (parameter->getParameterID())
                    || bubble.equalsIgnoreCase (parameter->getName (64))))
                knob = face->knobs[(size_t) k].get();
        }
        if (knob == nullptr)
            return fail ("--bubble takes a knob's ID or name (knob1 .. knob11, \"Input Gain\", ...): " + bubble);
        face->valueBubble.showFor (*knob);
    }
    const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, scale);

    if (! output.getParentDirectory().isDirectory())
        return fail ("output folder does not exist: " + output.getParentDirectory().getFullPathName());

    juce::TemporaryFile temporary (output);
    bool written = false;
    if (auto stream = temporary.getFile().createOutputStream())
        written = juce::PNGImageFormat().writeImageToStream (image, *stream) && stream->getStatus().wasOk();

    if (! written || ! temporary.overwriteTargetFileWithTemporary())
        return fail ("cannot write " + output.getFullPathName());

    std::cout << "editor snapshot " << image.getWidth() << " x " << image.getHeight() << " -> " << output.getFullPathName() << "\n";
    return 0;
}
