// tarvo2-figures: draws the manual's pictures from the real engine into a folder:
//   tarvo2-figures OUT_FOLDER
// Frequency responses are impulse responses of the whole processor at a low level (where the
// saturation and compressors are linear), with every other control at its default. The Heat
// curves come from the engine's own curve function, the compressor curves from the engine's
// VCA and FET models set up as the engine sets them, the spectra from the processor driven by
// a 7 kHz sine, and the face from the editor with its controls labelled.
#include "Plot.h"
#include "state/ParameterTable.h"

#include "PluginProcessor.h"
#include "editor/controls/MeterComponent.h"
#include "editor/PluginEditor.h"
#include "engine/EngineCurves.h"

#include <Ostra/Compressor/Fet.h>
#include <Ostra/Compressor/Vca.h>

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <iostream>
#include <map>

namespace
{
// Every figure runs at 48 kHz in 512-sample blocks, and every bin-to-frequency conversion below
// divides by this same rate.
constexpr double rate = 48000.0;
constexpr int block = 512;
using Settings = std::map<juce::String, float>;

/** A processor prepared at 48 kHz with the given real parameter values, run on a second of
    silence so its gain ramps and filters have settled. */
std::unique_ptr<GuipluginAudioProcessor> settledProcessor (const Settings& settings)
{
    // Each value is given in real units and mapped into the normalised range by convertTo0to1. An
    // id the processor does not know is skipped without a message, so that figure then shows
    // defaults.
    auto p = std::make_unique<GuipluginAudioProcessor>();
    for (const auto& [id, value] : settings)
        if (auto* param = p->parameters->getParameter (id))
            param->setValueNotifyingHost (param->convertTo0to1 (value));
    // The rate and block size are set before prepareToPlay so that the processor prepares for
    // exactly the blocks it will be given.
    p->setRateAndBufferSizeDetails (rate, block);
    p->prepareToPlay (rate, block);
    juce::AudioBuffer<float> silence (2, block);
    juce::MidiBuffer midi;
    // The cast binds to rate alone, so this is 48000 / 512 = 93 blocks in integer division: 47616
    // samples, about 0.99 s of silence.
    for (int i = 0; i < (int) rate / block; ++i)
    {
        // processBlock writes its output back into this buffer, so it is cleared before each call
        // to keep feeding zeros.
        silence.clear();
        p->processBlock (silence, midi);
    }
    return p;
}

// Processes the two-channel buffer in place, in 512-sample pieces with a shorter last piece. For
// example, 56768 samples run as 110 blocks of 512 and then one of 448.
void run (GuipluginAudioProcessor& p, juce::AudioBuffer<float>& signal)
{
    juce::MidiBuffer midi;
    for (int start = 0; start < signal.getNumSamples(); start += block)
    {
        const int n = std::min (block, signal.getNumSamples() - start);
        // The piece refers to the signal's own channel data from start onward, so whatever the
        // processor writes lands in signal itself.
        juce::AudioBuffer<float> piece (signal.getArrayOfWritePointers(), 2, start, n);
        p.processBlock (piece, midi);
    }
}

// 2^15 = 32768 points, so each bin is 48000 / 32768 ≈ 1.465 Hz wide.
constexpr int fftOrder = 15;
constexpr int fftSize = 1 << fftOrder;

/** Magnitude in dB of a signal's spectrum, bins 0 to fftSize / 2, optionally Hann-windowed. */
std::vector<float> spectrumDb (const float* x, bool window, float reference)
{
    // The frequency-only transform needs twice fftSize floats to work in. Only the first fftSize
    // values are filled; the rest stay zero.
    std::vector<float> data (2 * fftSize, 0.0f);
    std::copy (x, x + fftSize, data.begin());
    if (window)
        juce::dsp::WindowingFunction<float> (fftSize, juce::dsp::WindowingFunction<float>::hann, true).multiplyWithWindowingTable (data.data(), fftSize);
    // After the transform, magnitudes sit at the front of data. Bins 0 to fftSize / 2 are read,
    // which is 16385 values.
    juce::dsp::FFT (fftOrder).performFrequencyOnlyForwardTransform (data.data());
    std::vector<float> db (fftSize / 2 + 1);
    for (size_t i = 0; i < db.size(); ++i)
        db[i] = juce::Decibels::gainToDecibels (data[i] / reference, -200.0f);
    return db;
}

/** Frequency response of the processor: mid (both channels alike) or side (opposite signs). */
Plot::Series response (const Settings& settings, bool side, const juce::String& label)
{
    // A single-sample impulse of 1e-3 (-60 dBFS) keeps the saturation and compressors in their
    // linear range. Its spectrum, divided by the same amplitude, is the gain of the whole
    // processor.
    auto p = settledProcessor (settings);
    const float amplitude = 1.0e-3f;
    juce::AudioBuffer<float> signal (2, fftSize);
    signal.clear();
    signal.setSample (0, 0, amplitude);
    // Mid puts the same sign on both channels; side puts opposite signs on L and R.
    signal.setSample (1, 0, side ? -amplitude : amplitude);
    run (*p, signal);

    // For side, 0.5 * (L - R) recovers the side gain: a path that leaves L = a and R = -a
    // unchanged gives 0.5 * (a + a) = a, which is 0 dB.
    std::vector<float> measured (fftSize);
    for (int i = 0; i < fftSize; ++i)
        measured[(size_t) i] = side ? 0.5f * (signal.getSample (0, i) - signal.getSample (1, i)) : signal.getSample (0, i);
    // No window is applied: the whole impulse response fits in the 32768 samples (about 0.68 s)
    // that are analysed.
    const auto db = spectrumDb (measured.data(), false, amplitude);

    Plot::Series s { label, {}, {} };
    // Bin 0 (DC) is left out because the log axis cannot show 0 Hz. The 15 Hz to 22 kHz band keeps
    // bins 11 (16.1 Hz) to 15018 (21999.0 Hz).
    for (size_t bin = 1; bin < db.size(); ++bin)
    {
        const float f = (float) bin * (float) rate / (float) fftSize;
        if (f >= 15.0f && f <= 22000.0f)
        {
            s.x.push_back (f);
            s.y.push_back (db[bin]);
        }
    }
    return s;
}

// Draws one curve per value of a single parameter. Each curve comes from a fresh settled processor
// with only that parameter changed from its default.
bool responseFigure (const juce::File& folder, const juce::String& file, const juce::String& title,
                     const juce::String& id, const juce::String& unit, std::initializer_list<float> values,
                     bool side, juce::Range<float> yRange)
{
    Plot plot (title, "frequency (Hz)", side ? "side (L-R) gain (dB)" : "gain (dB)", true, { 15.0f, 22000.0f }, yRange);
    for (float v : values)
    {
        // Width curves read "Width 2.3". Other curves get the number with the unit, and whole
        // numbers get no decimals: 20 with " Hz" reads "20 Hz", while 1.5 reads "1.5".
        const auto label = id == Params::width ? "Width " + juce::String (v, 1)
                                               : juce::String (v, v == std::round (v) ? 0 : 1) + unit;
        plot.add (response ({ { id, v } }, side, label));
    }
    return plot.save (folder.getChildFile (file));
}

bool heatFigure (const juce::File& folder, bool h1h2)
{
    // Shows the engine's heatCurve from -2 to 2 for four Heat amounts. A straight identity line
    // stands for Heat 1.0.
    Plot plot (juce::String ("Heat curve, H1H2 ") + (h1h2 ? "on" : "off"), "input sample", "output sample", false, { -2.0f, 2.0f }, { -1.5f, 1.5f });
    for (float heat : { 1.25f, 1.5f, 1.75f, 2.0f })
    {
        Plot::Series s { "Heat " + juce::String (heat, 2), {}, {} };
        // The 2.0001 limit allows for rounding in the repeated float addition, so that the point
        // near 2.0 is still drawn.
        for (float x = -2.0f; x <= 2.0001f; x += 0.005f)
        {
            s.x.push_back (x);
            s.y.push_back (heatCurve (x, heat, h1h2));
        }
        plot.add (s);
    }
    // Two points are enough for the straight reference line y = x.
    Plot::Series identity { "no Heat (1.0)", { -2.0f, 2.0f }, { -2.0f, 2.0f } };
    plot.add (identity);
    return plot.save (folder.getChildFile (h1h2 ? "heat-h1h2-on.png" : "heat-h1h2-off.png"));
}

/** Output level against input level of a steady 1 kHz sine through one compressor model. */
template <typename Model, typename Configure>
Plot::Series staticCurve (Configure configure, const juce::String& label)
{
    // Levels run from -60 to +6 dB in steps of 1.5 dB: 45 points, all exact in float. Each level
    // gets a fresh model, so no envelope state carries over from the previous level.
    Plot::Series s { label, {}, {} };
    for (float level = -60.0f; level <= 6.01f; level += 1.5f)
    {
        Model model;
        model.init ((float) rate);
        model.setSideChain (false);
        // The caller's settings are applied only after init and setSideChain, so init cannot undo
        // them.
        configure (model);
        const float amplitude = juce::Decibels::decibelsToGain (level);
        // The sine lasts 1.5 s (72000 samples), and only the last 0.25 s (12000 samples) is
        // measured, after attack and release have settled.
        const int total = (int) (1.5 * rate), measured = (int) (0.25 * rate);
        std::vector<float> x ((size_t) total);
        for (int i = 0; i < total; ++i)
            x[(size_t) i] = amplitude * std::sin (juce::MathConstants<float>::twoPi * 1000.0f * (float) i / (float) rate);
        // The input energy is summed before processing because processMonoBlock overwrites x in
        // place.
        double inSum = 0.0, outSum = 0.0;
        for (int i = total - measured; i < total; ++i)
            inSum += (double) x[(size_t) i] * x[(size_t) i];
        model.processMonoBlock (x.data(), nullptr, total);
        for (int i = total - measured; i < total; ++i)
            outSum += (double) x[(size_t) i] * x[(size_t) i];
        s.x.push_back (level);
        // The gain in dB is the ratio of output to input energy over the same window; the 1e-30
        // floor keeps log10 finite on silence. For example, a quarter of the energy gives -6.02
        // dB, so a -10 dB input plots at -16.02.
        s.y.push_back (level + (float) (10.0 * std::log10 (std::max (outSum, 1.0e-30) / inSum)));
    }
    return s;
}

bool compressorFigures (const juce::File& folder)
{
    using Vca = Ostra::Compressor::Vca<float>;
    using Fet = Ostra::Compressor::Fet<float>;
    Plot vca ("VCA compressor (Pop): static curve, 1 kHz sine", "input level (dBFS peak)", "output level (dBFS peak)",
              false, { -60.0f, 6.0f }, { -60.0f, 12.0f });
    // A unity line, so each curve can be read as the distance from no change.
    vca.add ({ "unchanged", { -60.0f, 6.0f }, { -60.0f, 6.0f } });
    for (float pop : { -10.0f, 0.0f, 12.0f, 24.0f, 36.0f })
    {
        const auto configure = [pop] (Vca& m) {
            m.setRatio (Vca::Ratio4);
            m.setAttack (Vca::Attack30ms);
            m.setRelease (Vca::ReleaseAuto);
            // The threshold is -pop, and make-up is pop / 3 above zero, otherwise 1. So Pop 12
            // gives threshold -12 with make-up 4, and Pop -10 gives threshold +10 with make-up 1.
            m.setThreshold (-pop);
            m.setMakeUp (pop > 0.0f ? pop / 3.0f : 1.0f);
        };
        vca.add (staticCurve<Vca> (configure, "Pop " + juce::String ((int) pop)));
    }

    Plot fet ("FET compressor (Crush): static curve, 1 kHz sine", "input level (dBFS peak)", "output level (dBFS peak)",
              false, { -60.0f, 6.0f }, { -60.0f, 12.0f });
    fet.add ({ "unchanged", { -60.0f, 6.0f }, { -60.0f, 6.0f } });
    for (float crush : { 0.0f, 3.0f, 6.0f, 10.0f })
    {
        const auto configure = [crush] (Fet& m) {
            m.setAttack (Fet::AttackInstant);
            m.setRatio (Fet::Ratio16Drive);
            m.setRelease (Fet::Release50ms);
            // Crush is shifted down by one before it reaches the model: Crush 0 becomes
            // setInput(-1) and Crush 10 becomes setInput(9).
            m.setInput (crush - 1.0f);
        };
        fet.add (staticCurve<Fet> (configure, "Crush " + juce::String ((int) crush)));
    }

    // Because of &&, the FET figure is not written when the VCA figure fails.
    return vca.save (folder.getChildFile ("vca-pop-static.png")) && fet.save (folder.getChildFile ("fet-crush-static.png"));
}

/** Spectrum of a 7 kHz sine driven hard into Heat, with oversampling off and at 8x. */
bool aliasingFigure (const juce::File& folder)
{
    Plot plot ("7 kHz sine, Input Gain +12 dB, Heat 2, H1H2 on: output spectrum", "frequency (Hz)", "level (dBFS)",
               false, { 0.0f, 24000.0f }, { -140.0f, 10.0f });
    // Oversampling values 0 and 3 are the ones this figure labels as off and 8x.
    for (int os : { 0, 3 })
    {
        auto p = settledProcessor ({ { Params::inputGain, 12.0f }, { Params::heat, 2.0f }, { Params::h1h2, 1.0f }, { Params::oversampling, (float) os } });
        // 32768 + 24000 = 56768 samples: the first half second lets the processor settle, and only
        // the last fftSize samples of channel 0 are analysed.
        const int total = fftSize + (int) rate / 2;
        juce::AudioBuffer<float> signal (2, total);
        for (int i = 0; i < total; ++i)
            for (int ch = 0; ch < 2; ++ch)
                signal.setSample (ch, i, 0.5f * std::sin (juce::MathConstants<float>::twoPi * 7000.0f * (float) i / (float) rate));
        run (*p, signal);
        // Hann window, scaled so a full-scale sine reads 0 dBFS.
        const auto db = spectrumDb (signal.getReadPointer (0, total - fftSize), true, (float) fftSize / 4.0f);
        Plot::Series s { os == 0 ? "oversampling off" : "oversampling 8x", {}, {} };
        // Every bin from 0 Hz up to 24 kHz is kept, on a linear frequency axis.
        for (size_t bin = 0; bin < db.size(); ++bin)
        {
            s.x.push_back ((float) bin * (float) rate / (float) fftSize);
            s.y.push_back (db[bin]);
        }
        plot.add (s);
    }
    return plot.save (folder.getChildFile ("aliasing-7khz.png"));
}

/** The face as it opens, with every control named; the gain-reduction bars lit (Pop 7 dB
    with its hold at 12 dB, Crush 20 dB). */
bool faceFigure (const juce::File& folder)
{
    // The processor is never prepared: only its parameters and published reductions matter for the
    // picture.
    GuipluginAudioProcessor processor;
    // The reductions are published straight into the meters' sources so that the bars are lit
    // without any audio being run.
    processor.vcaReduction.publish (-7.0f, -12.0f);
    processor.fetReduction.publish (-20.0f, -20.0f);
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    const float scale = 1.5f;
    // The snapshot is taken at 1.5x. Child bounds are multiplied by the same scale below so that
    // the labels land on their controls.
    const auto face = editor->createComponentSnapshot (editor->getLocalBounds(), true, scale);

    // clang-format off
    std::map<juce::String, juce::String> names = {
        { "poweR Button", "poweR (main power)" }, { "H1H2 Button", "H1H2" }, { "Save Button", "Save" },
        { "Delete Button", "Delete" }, { "Previous Preset Button", "Prev" }, { "Next Preset Button", "Next" },
    };
    // clang-format on
    const auto& params = processor.getParameters();
    // Knob1 takes the name of parameter 0, Knob2 that of parameter 1, and so on for the first
    // numKnobs parameters. Names are cut at 64 characters.
    for (int i = 0; i < static_cast<int> (numKnobs); ++i)
        names["Knob" + juce::String (i + 1)] = params[i]->getName (64);

    // The snapshot is drawn into a cleared RGB image, and the labels are drawn over it.
    juce::Image image (juce::Image::RGB, face.getWidth(), face.getHeight(), true);
    juce::Graphics g (image);
    g.drawImageAt (face, 0, 0);
    g.setFont (juce::Font (17.0f, juce::Font::bold));
    for (auto* child : editor->getChildren())
    {
        juce::String text;
        // Lookup order: the name table first, then any combo box, the meter, and the Pop Reduction
        // bar; the first match wins. A child with no label, or one that is hidden, is skipped.
        if (names.count (child->getName()) != 0)
            text = names[child->getName()];
        else if (dynamic_cast<juce::ComboBox*> (child) != nullptr)
            text = "Presets";
        else if (dynamic_cast<MeterComponent*> (child) != nullptr)
            text = "Output meter (L, R)";
        else if (child->getName() == "Pop Reduction")
            text = "Gain reduction (Pop, Crush)";
        if (text.isEmpty() || ! child->isVisible())
            continue;
        // Child bounds are in editor coordinates; multiplying by scale turns them into snapshot
        // pixels.
        const auto bounds = (child->getBounds().toFloat() * scale);
        // The tag is the text width plus 6 pixels on each side and 24 pixels tall, centred on the
        // child.
        const float w = (float) g.getCurrentFont().getStringWidth (text) + 12.0f;
        juce::Rectangle<float> tag (bounds.getCentreX() - w / 2.0f, bounds.getCentreY() - 12.0f, w, 24.0f);
        // The preset buttons sit close together: their names go just below their 22-pixel
        // pictures (drawn at the top of taller components), staggered.
        if (child->getName().endsWith ("Button") && child->getName() != "poweR Button" && child->getName() != "H1H2 Button")
            tag.setY (bounds.getY() + 23.0f * scale + (child->getName().startsWith ("Next") ? 26.0f : 2.0f));
        if (dynamic_cast<MeterComponent*> (child) != nullptr)
            tag.setCentre (bounds.getX() + bounds.getWidth() * 0.12f, bounds.getY() - 4.0f);
        if (child->getName() == "Pop Reduction") // under both bars, clear of the preset buttons' names
            tag.setCentre (bounds.getCentreX(), bounds.getY() + 66.0f * scale);
        // A tag near the edge is moved back inside the image rather than clipped.
        tag = tag.constrainedWithin (image.getBounds().toFloat());
        // A translucent dark fill, then an outline and text drawn in the second colour.
        g.setColour (juce::Colour (0xdd000000));
        g.fillRoundedRectangle (tag, 5.0f);
        g.setColour (juce::Colour (0xffffd54a));
        g.drawRoundedRectangle (tag, 5.0f, 1.5f);
        g.drawText (text, tag, juce::Justification::centred);
    }

    const auto file = folder.getChildFile ("face-labelled.png");
    // juce::FileOutputStream appends to an existing file, so an earlier picture is removed first.
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
}
} // namespace

int main (int argc, char** argv)
{
    // The GUI initialiser lasts for the whole of main; the editor, fonts and image drawing in
    // faceFigure need it.
    juce::ScopedJuceInitialiser_GUI juce;
    if (argc != 2)
    {
        std::cerr << "usage: tarvo2-figures OUT_FOLDER\n";
        return 2;
    }
    // A relative argument is resolved against the working directory; an absolute one is used as
    // given.
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1]));
    // A folder that already exists counts as success.
    if (! folder.createDirectory())
    {
        std::cerr << "tarvo2-figures: cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }

    // The && chain stops at the first figure that fails. Pictures written before that point stay
    // in the folder, and the exit code is 1.
    const bool ok = responseFigure (folder, "mud-cut.png", "Mud Cut: frequency response", Params::mudCut, " Hz", { 20.0f, 40.0f, 60.0f, 80.0f }, false, { -36.0f, 12.0f })
                    && responseFigure (folder, "thump.png", "Thump: frequency response", Params::thump, "", { 1.0f, 1.5f, 2.0f, 2.5f }, false, { -12.0f, 18.0f })
                    && responseFigure (folder, "airz.png", "Airz: frequency response", Params::airz, "", { 1.0f, 1.8f, 2.7f, 3.6f }, false, { -12.0f, 18.0f })
                    && responseFigure (folder, "width.png", "Width: side (L-R) response", Params::width, "", { 1.0f, 2.3f, 3.6f }, true, { -36.0f, 18.0f })
                    && heatFigure (folder, false) && heatFigure (folder, true)
                    && compressorFigures (folder)
                    && aliasingFigure (folder)
                    && faceFigure (folder);
    if (! ok)
    {
        std::cerr << "tarvo2-figures: cannot write the pictures into " << folder.getFullPathName() << "\n";
        return 1;
    }
    return 0;
}
