// The face's zoom: its geometry at every step, the host's scale on top, the menu, and the
// settings file that remembers the zoom, however damaged. HOME is a temporary folder
// (TestMain.cpp), so the file the editors read and write is a throw-away one.
#include "support/ProcessorFixture.h"

#include "editor/PluginEditor.h"

#include <sys/stat.h>
#include <unistd.h>

using namespace testutil;

namespace
{
/** What a host puts the editor in: JUCE's wrappers size their window to the editor's bounds
    through its transform, so the window sees exactly what this sees. */
struct HostWindow : juce::Component
{
    explicit HostWindow (juce::Component& editor)
    {
        addAndMakeVisible (editor);
        setBounds (windowArea (editor));
        setVisible (true); // as on screen: clicks find only what is visible
    }

    juce::Rectangle<int> windowArea (juce::Component& editor) const
    {
        return getLocalArea (&editor, editor.getLocalBounds()).withZeroOrigin();
    }

    ~HostWindow() override { removeAllChildren(); }
};

struct ZoomFixture : ::testing::Test
{
    GuipluginAudioProcessor processor;

    std::unique_ptr<GuipluginAudioProcessorEditor> open()
    {
        return std::unique_ptr<GuipluginAudioProcessorEditor> (dynamic_cast<GuipluginAudioProcessorEditor*> (processor.createEditor()));
    }

    void TearDown() override { ZoomSettings::forThisUser().getFile().deleteRecursively(); }
};

juce::File scratchFolder()
{
    // A folder of each test's own: the test runner runs tests side by side.
    auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("tarvo2-zoom-test", "", false);
    folder.createDirectory();
    return folder;
}
} // namespace

TEST_F (ZoomFixture, EveryStepScalesTheWindowAndEveryControlExactly)
{
    struct Step
    {
        int percent;
        int windowWidth, windowHeight;              // the face's 983 x 380 times the zoom, rounded up
        juce::Rectangle<float> heat, meter, preset; // Knob4, the output meter, the preset box
    };
    // clang-format off
    const Step steps[] = {
        { 100,  983, 380, { 286.0f, 122.0f, 186.0f, 186.0f }, { 108.0f, 330.0f,  983.0f, 40.0f }, { 360.0f, 11.0f, 204.0f, 24.0f } },
        { 125, 1229, 475, { 357.5f, 152.5f, 232.5f, 232.5f }, { 135.0f, 412.5f, 1228.75f, 50.0f }, { 450.0f, 13.75f, 255.0f, 30.0f } },
        { 150, 1475, 570, { 429.0f, 183.0f, 279.0f, 279.0f }, { 162.0f, 495.0f, 1474.5f, 60.0f }, { 540.0f, 16.5f, 306.0f, 36.0f } },
        { 175, 1721, 665, { 500.5f, 213.5f, 325.5f, 325.5f }, { 189.0f, 577.5f, 1720.25f, 70.0f }, { 630.0f, 19.25f, 357.0f, 42.0f } },
        { 200, 1966, 760, { 572.0f, 244.0f, 372.0f, 372.0f }, { 216.0f, 660.0f, 1966.0f, 80.0f }, { 720.0f, 22.0f, 408.0f, 48.0f } },
    };
    // clang-format on

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.percent);
        auto editor = open();
        editor->zoom.show (step.percent);
        HostWindow window (*editor);

        EXPECT_EQ (window.getWidth(), step.windowWidth);
        EXPECT_EQ (window.getHeight(), step.windowHeight);
        // the layout itself stays the face's
        EXPECT_EQ (editor->getLocalBounds(), juce::Rectangle<int> (983, 380));

        const auto inWindow = [&] (juce::Component& c) { return window.getLocalArea (&c, c.getLocalBounds().toFloat()); };
        EXPECT_EQ (inWindow (*editor->knobs[3]), step.heat);
        EXPECT_EQ (inWindow (editor->outputMeter), step.meter);
        EXPECT_EQ (inWindow (editor->presetBox), step.preset);

        // every control: its place on the face times the zoom
        const float z = (float) step.percent / 100.0f;
        for (auto* c : editor->getChildren())
        {
            SCOPED_TRACE (c->getName());
            const auto b = c->getBounds().toFloat();
            EXPECT_EQ (inWindow (*c), juce::Rectangle<float> (b.getX() * z, b.getY() * z, b.getWidth() * z, b.getHeight() * z));
        }

        // a click anywhere in the window reaches what a click at that place of the face does
        // (points a multiple of 4 apart land on whole pixels at every step)
        int clicksAstray = 0;
        for (int y = 0; y < 380; y += 4)
            for (int x = 0; x < 983; x += 4)
                clicksAstray += window.getComponentAt (juce::Point<float> ((float) x * z, (float) y * z).toInt())
                                        != editor->getComponentAt (x, y)
                                    ? 1
                                    : 0;
        EXPECT_EQ (clicksAstray, 0);
    }
}

TEST_F (ZoomFixture, TheHostsScaleMultipliesTheZoom)
{
    struct Case
    {
        int percent;
        float hostScale, windowScale;
    };
    const Case cases[] = {
        { 100, 1.0f, 1.0f },
        { 150, 1.0f, 1.5f },
        { 150, 2.0f, 3.0f },
        { 200, 1.25f, 2.5f },
        { 125, 1.5f, 1.875f },
        // a host's scale that makes no sense counts as none; a huge one is held back
        { 150, std::numeric_limits<float>::quiet_NaN(), 1.5f },
        { 150, -2.0f, 1.5f },
        { 150, 0.0f, 1.5f },
        { 200, 1.0e9f, 8.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.percent) + " % at " + juce::String (c.hostScale));
        auto editor = open();
        editor->zoom.show (c.percent);
        editor->setScaleFactor (c.hostScale); // as JUCE's VST3 and LV2 wrappers pass it
        EXPECT_EQ (editor->getTransform(), juce::AffineTransform::scale (c.windowScale));

        // a zoom chosen later keeps the host's scale
        editor->zoom.choose (100);
        EXPECT_FLOAT_EQ (editor->getTransform().mat00, c.windowScale * 100.0f / (float) c.percent);
    }
}

TEST_F (ZoomFixture, AChoiceIsRememberedForTheNextEditorOnly)
{
    auto first = open();
    EXPECT_EQ (first->zoom.getZoom(), 100);
    EXPECT_TRUE (first->getTransform().isIdentity());

    first->zoom.choose (175);
    EXPECT_EQ (first->getTransform(), juce::AffineTransform::scale (1.75f));
    EXPECT_EQ (ZoomSettings::forThisUser().getFile().loadFileAsString(), juce::String ("# Tarvo2 editor settings\nzoom=175\n"));

    // another instance, of this plug-in or another project, opens at it
    GuipluginAudioProcessor other;
    std::unique_ptr<juce::AudioProcessorEditor> second (other.createEditor());
    EXPECT_EQ (second->getTransform(), juce::AffineTransform::scale (1.75f));

    // only a step is taken; the saved state stays as it was
    const auto state = saveState (processor);
    first->zoom.choose (160);
    EXPECT_EQ (first->zoom.getZoom(), 175);
    EXPECT_EQ (saveState (processor), state);
}

TEST (ZoomFit, OnlyStepsThatFitTheDisplaysWorkAreaAreOffered)
{
    // The Standalone app's window adds its title bar (JUCE draws it, 26 pixels here); a
    // plug-in's window is the face alone.
    const juce::Point<int> titleBar (0, 26), none;
    struct Case
    {
        juce::Rectangle<int> workArea;
        juce::Point<int> frame;
        int wanted;
        std::vector<int> offered;
        int shown;
        juce::Point<int> window;
    };
    // clang-format off
    const Case cases[] = {
        { { 0, 0, 1366, 768 },  titleBar, 200, { 100, 125 },                125, { 1229, 501 } },
        { { 0, 0, 1366, 768 },  none,     100, { 100, 125 },                100, { 983, 380 } },
        { { 0, 0, 1920, 1080 }, titleBar, 200, { 100, 125, 150, 175 },      175, { 1721, 691 } },
        { { 0, 0, 1920, 1080 }, none,     150, { 100, 125, 150, 175 },      150, { 1475, 570 } },
        { { 0, 0, 3840, 2160 }, titleBar, 200, { 100, 125, 150, 175, 200 }, 200, { 1966, 786 } },
        { { 0, 0, 3840, 2160 }, none,     125, { 100, 125, 150, 175, 200 }, 125, { 1229, 475 } },
        // A work area smaller than the face still offers the smallest step.
        { { 0, 0, 800, 600 },   titleBar, 150, { 100 },                     100, { 983, 406 } },
    };
    // clang-format on

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.workArea.toString() + ", frame " + c.frame.toString() + ", wanted " + juce::String (c.wanted));
        const auto fit = FaceZoom::fit (c.wanted, c.workArea, 1.0f, c.frame);
        EXPECT_EQ (fit.offered, c.offered);
        EXPECT_EQ (fit.shown, c.shown);
        EXPECT_EQ (fit.fellBack, c.shown != c.wanted);
        EXPECT_EQ (fit.windowSize, c.window);
        if (c.offered.size() < ZoomSettings::steps.size()) // the next step would not fit
        {
            EXPECT_GT (FaceZoom::windowSizeAt (ZoomSettings::steps[c.offered.size()], 1.0f, c.frame).x, c.workArea.getWidth());
        }
    }

    // The host's display scale counts: at 2, 100 % already needs 1966 pixels.
    EXPECT_EQ (FaceZoom::fit (200, { 0, 0, 1920, 1080 }, 2.0f, {}).offered, std::vector<int> { 100 });
}

TEST_F (ZoomFixture, MenuFromTheBackgroundAndTheTopBarControl)
{
    auto editor = open();
    int opened = 0;
    std::function<void (int)> answer;
    editor->zoom.openMenu = [&] (juce::PopupMenu menu, juce::PopupMenu::Options, std::function<void (int)> chosen) {
        ++opened;
        answer = chosen;
        // a header and the five steps, the current one ticked
        juce::StringArray items;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (! it.getItem().isSectionHeader)
                items.add (it.getItem().text + (it.getItem().isTicked ? " *" : ""));
        EXPECT_EQ (items.joinIntoString (", "), "100 % *, 125 %, 150 %, 175 %, 200 %");
    };

    struct Click
    {
        const char* where;
        juce::Component* component;
        juce::ModifierKeys mods;
        bool opensMenu;
    };
    const Click clicks[] = {
        { "right-click on the background", editor.get(), juce::ModifierKeys::rightButtonModifier, true },
        { "left-click on the background", editor.get(), juce::ModifierKeys::leftButtonModifier, false },
        { "right-click on a knob", editor->knobs[3].get(), juce::ModifierKeys::rightButtonModifier, false },
    };

    for (const auto& c : clicks)
    {
        SCOPED_TRACE (c.where);
        opened = 0;
        const auto now = juce::Time::getCurrentTime();
        const juce::Point<float> at (5.0f, 5.0f);
        const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), at, c.mods, 0.0f, 0.0f, 0.0f, 0.0f,
                                  0.0f, c.component, c.component, now, at, now, 1, false);
        // JUCE hands the face's listeners the presses on the face and on its children
        static_cast<juce::MouseListener&> (editor->zoom).mouseDown (e);
        EXPECT_EQ (opened, c.opensMenu ? 1 : 0);
    }

    // the top bar's control opens it too, and the answer zooms the face
    opened = 0;
    editor->zoom.button.triggerClick();
    ASSERT_TRUE (runPendingMessages());
    ASSERT_EQ (opened, 1);
    answer (150);
    EXPECT_EQ (editor->zoom.getZoom(), 150);
    answer (0); // dismissed
    EXPECT_EQ (editor->zoom.getZoom(), 150);
}

TEST (ZoomSettingsFile, AnythingButAStepGivesTheDefault)
{
    struct Case
    {
        const char* what;
        std::string content;
        int zoom;
    };
    const std::string plenty (4000, ' ');
    // clang-format off
    const Case cases[] = {
        { "as written",              "# Tarvo2 editor settings\nzoom=150\n", 150 },
        { "spaces, CRLF, no end",    "  zoom = 125 \r\n", 125 },
        { "other keys around",       "colour=blue\nzoom=175\nnext=1", 175 },
        { "the last one decides",    "zoom=150\nzoom=200\n", 200 },
        { "at the size limit",       plenty + std::string (96 - 9, '\n') + "zoom=200\n", 200 },
        { "empty",                   "", 100 },
        { "no value",                "zoom=", 100 },
        { "not a step",              "zoom=160", 100 },
        { "a fraction",              "zoom=150.0", 100 },
        { "a sign",                  "zoom=+150", 100 },
        { "negative",                "zoom=-150", 100 },
        { "leading zero",            "zoom=0150", 100 },
        { "hex",                     "zoom=0x96", 100 },
        { "exponent",                "zoom=1.5e2", 100 },
        { "NaN",                     "zoom=NaN", 100 },
        { "infinity",                "zoom=inf", 100 },
        { "giant",                   "zoom=99999999999999999999999999", 100 },
        { "giant window",            "zoom=100000", 100 },
        { "a unit",                  "zoom=150%", 100 },
        { "quoted",                  "zoom=\"150\"", 100 },
        { "other case",              "ZOOM=150", 100 },
        { "commented out",           "#zoom=150", 100 },
        { "a later damaged one",     "zoom=150\nzoom=banana\n", 100 },
        { "wrong type: XML",         "<PROPERTIES><VALUE name=\"zoom\" val=\"150\"/></PROPERTIES>", 100 },
        { "wrong type: JSON",        "{\"zoom\": 150}", 100 },
        { "a NUL in it",             std::string ("zoom=150\0\n", 10), 100 },
        { "binary",                  std::string ("\x89PNG\r\n\x1a\nzoom=150\n", 17), 100 },
        { "UTF-8 digits",            "zoom=\xef\xbc\x91\xef\xbc\x95\xef\xbc\x90", 100 },
        { "one byte too large",      plenty + std::string (97 - 9, '\n') + "zoom=200\n", 100 },
        { "huge",                    std::string (8 << 20, '\n') + "zoom=200\n", 100 },
    };
    // clang-format on

    const auto folder = scratchFolder();
    const ZoomSettings settings (folder.getChildFile ("Tarvo2.settings"));
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (ZoomSettings::parse (c.content.data(), c.content.size()), c.zoom);
        ASSERT_TRUE (settings.getFile().replaceWithData (c.content.data(), c.content.size()));
        EXPECT_EQ (settings.load(), c.zoom);
    }
    folder.deleteRecursively();
}

TEST (ZoomSettingsFile, ASettingsPathThatIsNoFileGivesTheDefaultWithoutWaiting)
{
    const auto folder = scratchFolder();
    const auto path = folder.getChildFile ("Tarvo2.settings");

    // missing
    EXPECT_EQ (ZoomSettings (path).load(), 100);

    // a folder with something in it: neither read nor replaced
    ASSERT_TRUE (path.createDirectory().wasOk());
    ASSERT_TRUE (path.getChildFile ("keep").replaceWithText ("kept"));
    EXPECT_EQ (ZoomSettings (path).load(), 100);
    EXPECT_FALSE (ZoomSettings (path).save (150));
    EXPECT_EQ (path.getChildFile ("keep").loadFileAsString(), juce::String ("kept"));
    ASSERT_TRUE (path.deleteRecursively());

    // a pipe nobody writes to, and an endless device: read, either would never end
    ASSERT_EQ (::mkfifo (path.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_EQ (ZoomSettings (path).load(), 100);
    ASSERT_TRUE (path.deleteFile());
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (path, true));
    EXPECT_EQ (ZoomSettings (path).load(), 100);
    ASSERT_TRUE (path.deleteFile());

    // unreadable (root reads it anyway)
    ASSERT_TRUE (path.replaceWithText ("zoom=150\n"));
    ASSERT_EQ (::chmod (path.getFullPathName().toRawUTF8(), 0), 0);
    EXPECT_EQ (ZoomSettings (path).load(), ::geteuid() == 0 ? 150 : 100);

    // a settings folder that cannot be made: nothing written, nothing thrown
    const auto blocked = folder.getChildFile ("plain-file");
    ASSERT_TRUE (blocked.replaceWithText ("x"));
    EXPECT_FALSE (ZoomSettings (blocked.getChildFile ("Tarvo2.settings")).save (150));

    // only a step is written
    const ZoomSettings settings (folder.getChildFile ("again.settings"));
    EXPECT_FALSE (settings.save (160));
    EXPECT_FALSE (settings.getFile().exists());
    EXPECT_TRUE (settings.save (125));
    EXPECT_EQ (settings.load(), 125);

    folder.deleteRecursively();
}

TEST_F (ZoomFixture, ADamagedSettingsFileOpensTheFaceAtTheDefault)
{
    const auto file = ZoomSettings::forThisUser().getFile();
    ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (file.replaceWithText ("zoom=100000\n"));

    auto editor = open();
    EXPECT_EQ (editor->zoom.getZoom(), 100);
    EXPECT_TRUE (editor->getTransform().isIdentity());
    HostWindow window (*editor);
    EXPECT_EQ (window.getBounds(), juce::Rectangle<int> (983, 380));
}
