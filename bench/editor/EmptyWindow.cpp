// A plain JUCE window the size of the editor, showing a still picture and nothing else: what
// any JUCE window costs when idle on this display (JUCE drives every window's frame callback
// at the display's refresh rate). The floor for the Standalone app's idle figure:
//     scripts/measure/measure-standalone.sh build/bin/tarvo2_empty_window
#include <juce_gui_basics/juce_gui_basics.h>

#include <random>

namespace
{
/** A still picture of noise, which no image compressor can shrink (the measuring script
    recognises a painted window by the size of its screenshot). */
class StillPicture : public juce::Component
{
public:
    StillPicture() : picture (juce::Image::RGB, 720, 480, false)
    {
        std::mt19937 rng (1);
        for (int y = 0; y < picture.getHeight(); ++y)
            for (int x = 0; x < picture.getWidth(); ++x)
                picture.setPixelAt (x, y, juce::Colour (static_cast<juce::uint32> (rng()) | 0xff000000u));
        setSize (picture.getWidth(), picture.getHeight());
    }

    void paint (juce::Graphics& g) override { g.drawImageAt (picture, 0, 0); }

private:
    juce::Image picture;
};

} // namespace

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::DocumentWindow window ("Empty window", juce::Colours::black, juce::DocumentWindow::allButtons);
    window.setUsingNativeTitleBar (true);
    window.setContentOwned (new StillPicture(), true);
    window.setVisible (true);

    // Runs until the process is stopped, as the app does.
    juce::MessageManager::getInstance()->runDispatchLoop();
    return 0;
}
