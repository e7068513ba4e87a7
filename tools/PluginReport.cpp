// tarvo2-report: loads the built VST3 or LV2 bundle through JUCE's hosting classes and
// prints what a host sees: identity, buses, latency and the parameter list.
#include <juce_audio_processors/juce_audio_processors.h>

#include <iostream>

namespace
{
// Finds the plug-in types the format sees at the identifier and loads the first one at 48 kHz with
// 512-sample blocks. It prints the host's view of it and returns 1 on either failure or 0 on
// success, so that main can add up failures across formats.
int report (juce::AudioPluginFormat& format, const juce::String& identifier)
{
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, identifier);

    if (types.isEmpty())
    {
        std::cerr << "tarvo2-report: no plug-in found at " << identifier << "\n";
        return 1;
    }

    juce::String error;
    auto plugin = format.createInstanceFromDescription (*types[0], 48000.0, 512, error);

    if (plugin == nullptr)
    {
        std::cerr << "tarvo2-report: cannot load " << identifier << ": " << error << "\n";
        return 1;
    }

    // Prepared at the rate and block size it was created with before anything is read; the
    // releaseResources call at the end undoes it.
    plugin->prepareToPlay (48000.0, 512);

    std::cout << format.getName() << ": " << types[0]->name << " " << types[0]->version
              << " by " << types[0]->manufacturerName << "\n"
              << "  buses: " << plugin->getTotalNumInputChannels() << " in, "
              << plugin->getTotalNumOutputChannels() << " out; MIDI in "
              << (plugin->acceptsMidi() ? "yes" : "no") << "; latency "
              << plugin->getLatencySamples() << " samples\n";

    int index = 0;
    // Names are cut to 64 characters and padded to 14, so the values line up in one column as long
    // as the names are short.
    for (auto* p : plugin->getParameters())
        std::cout << "  " << index++ << "  " << p->getName (64).paddedRight (' ', 14)
                  << p->getCurrentValueAsText() << " " << p->getLabel() << "\n";

    plugin->releaseResources();
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: tarvo2-report VST3_BUNDLE LV2_BUNDLE\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;

    juce::VST3PluginFormat vst3;
    int failures = report (vst3, juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]).getFullPathName());

    juce::LV2PluginFormat lv2;
    const auto lv2Bundle = juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]);
    // The LV2 format finds plug-ins by URI, not by path, so the bundle's parent folder is searched
    // first (not recursively) for the URI report looks up to resolve.
    lv2.searchPathsForPlugins (juce::FileSearchPath (lv2Bundle.getParentDirectory().getFullPathName()), false, false);
    failures += report (lv2, JucePlugin_LV2URI);

    // Exit 0 only when both formats loaded; a wrong argument count returns 2 earlier.
    return failures == 0 ? 0 : 1;
}
