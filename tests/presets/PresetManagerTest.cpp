// Preset folder, default preset and saving. HOME is a temporary folder (TestMain.cpp).
#include "support/PresetFolderFixture.h"
#include "support/TestEnvironment.h"
#include "state/ParameterIds.h"

#include <csignal>
#include <sys/resource.h>

#include <vector>

using namespace testutil;

namespace
{
// Returns the fixture's root, so the tests without the fixture use the same place as the fixture
// does.
juce::File presetRoot()
{
    return PresetFolderTest::presetRoot();
}

// This is the folder the processor uses for presets, as the first test checks through
// presetDirectory.
juce::File presetFolder()
{
    return presetRoot().getChildFile ("Presets/Tarvo2");
}

// The return value of loadFileAsData is ignored, so a file that can't be read yields the block as
// it starts, which is empty.
juce::MemoryBlock contentOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

// Bytes that do not parse as a ValueTree give an invalid tree, whose properties read as void.
juce::ValueTree treeOf (const juce::MemoryBlock& bytes)
{
    return juce::ValueTree::readFromData (bytes.getData(), bytes.getSize());
}

// Lists files and directories of this folder only, without recursing, so a stray temporary file or
// a new folder shows up in the equality checks.
juce::StringArray namesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        names.add (entry.getFile().getFileName());
    // A case-sensitive sort gives a fixed order to compare against, for example Default.rcp before
    // Long.rcp.
    names.sort (false);
    return names;
}

/** Lowers the process's file-size limit, so writes fail even for root. */
class FileSizeLimit
{
public:
    // Saves the current limits first so the destructor can restore them; only the soft limit is
    // lowered.
    explicit FileSizeLimit (rlim_t bytes)
    {
        getrlimit (RLIMIT_FSIZE, &previous);
        // A write past RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process; with the
        // signal ignored, the write fails with EFBIG instead, so the code under test sees an
        // ordinary error.
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        auto limit = previous;
        limit.rlim_cur = bytes;
        // From here, any write that would grow a file beyond the given size fails.
        setrlimit (RLIMIT_FSIZE, &limit);
    }

    ~FileSizeLimit()
    {
        // Restoring both values here makes the cap last only for the scope that holds this object.
        setrlimit (RLIMIT_FSIZE, &previous);
        std::signal (SIGXFSZ, previousHandler);
    }

private:
    // The limits found at construction, put back on destruction.
    rlimit previous {};
    // The SIGXFSZ handler that SIG_IGN replaced, put back on destruction.
    void (*previousHandler) (int) = nullptr;
};

using PresetManagerTest = PresetFolderTest;
} // namespace

TEST (PresetFolder, FirstInstanceCreatesTheFolderAndTheDefaultPreset)
{
    // The folder must not exist, so the processor below starts from nothing.
    ASSERT_TRUE (presetRoot().deleteRecursively());
    // Checks that the folder lies under HOME, the temporary folder, before anything is written
    // into it.
    ASSERT_TRUE (presetFolder().getFullPathName().startsWith (juce::SystemStats::getEnvironmentVariable ("HOME", "?")));

    // Constructing the first processor is what creates the folder and writes Default.rcp.
    GuipluginAudioProcessor first;
    EXPECT_TRUE (presetFolder().isDirectory());
    EXPECT_EQ (first.presetManager->presetDirectory, presetFolder());
    EXPECT_EQ (first.presetManager->presetExtension, ".rcp");

    const auto written = contentOf (presetFolder().getChildFile ("Default.rcp"));
    const auto tree = treeOf (written);
    EXPECT_EQ (tree["Current_Selected_Preset"].toString(), "Default");
    EXPECT_FALSE ((bool) tree["Preset_Has_Been_Modified"]);

    GuipluginAudioProcessor fresh;
    // A processor at its defaults saves the same bytes, so Default.rcp holds the default state,
    // named Default and not marked modified.
    EXPECT_EQ (written, saveState (fresh));
}

TEST (PresetFolder, LaterInstancesNeverOverwriteTheDefaultPreset)
{
    // The source processor is destroyed at the end of this block, so only the later instances in
    // the loop run while Default.rcp is replaced.
    juce::MemoryBlock changedPreset;
    {
        GuipluginAudioProcessor source;
        setReal (source, Params::wetDry, 25.0f);
        changedPreset = saveState (source);
    }

    const std::vector<std::pair<const char*, juce::MemoryBlock>> contents {
        { "a changed preset", changedPreset },
        { "bytes that are no preset", juce::MemoryBlock ("not a preset", 12) },
    };

    for (const auto& [what, bytes] : contents)
    {
        SCOPED_TRACE (what);
        const auto defaultFile = presetFolder().getChildFile ("Default.rcp");
        // Each pass replaces the default preset; the next processor must keep these bytes, whether
        // or not they parse as a preset.
        ASSERT_TRUE (defaultFile.replaceWithData (bytes.getData(), bytes.getSize()));

        GuipluginAudioProcessor later;
        EXPECT_EQ (contentOf (defaultFile), bytes);
        // Even when the default bytes can't be read, the new instance still names its preset
        // Default.
        EXPECT_EQ (later.parameters->state["Current_Selected_Preset"].toString(), "Default");
    }
}

TEST (PresetFolder, AFolderNamedLikeTheDefaultPresetIsLeftAlone)
{
    ASSERT_TRUE (presetRoot().deleteRecursively());
    const auto blocker = presetFolder().getChildFile ("Default.rcp");
    // Creating inside.txt makes Default.rcp a directory, which the processor must neither delete
    // nor replace.
    ASSERT_TRUE (blocker.getChildFile ("inside.txt").create());

    GuipluginAudioProcessor p;
    EXPECT_TRUE (blocker.getChildFile ("inside.txt").existsAsFile());
    // Factory appears as well, so the processor creates it next to the default preset even in this
    // case.
    EXPECT_EQ (namesIn (presetFolder()), juce::StringArray ("Default.rcp", "Factory"));
    EXPECT_EQ (p.parameters->state["Current_Selected_Preset"].toString(), "Default");
}

TEST_F (PresetManagerTest, SaveQuestionSuggestsTheFirstFreeNewPresetName)
{
    struct Case
    {
        std::vector<const char*> files, folders;
        const char* suggested;
    };

    // Each case gives the files and folders already present and the name the dialog should start
    // at. The third case shows that a free base name wins over the gap after it. The fourth shows
    // that a folder counts as taken, just as a file does.
    const Case cases[] = {
        { {}, {}, "New Preset.rcp" },
        { { "New Preset.rcp", "New Preset(2).rcp" }, {}, "New Preset(3).rcp" },
        { { "New Preset(2).rcp" }, {}, "New Preset.rcp" },
        { {}, { "New Preset.rcp" }, "New Preset(2).rcp" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.suggested);
        // Each case starts from an empty folder, so earlier cases leave nothing behind.
        ASSERT_TRUE (folder.deleteRecursively() && folder.createDirectory());
        for (auto* name : c.files)
            ASSERT_TRUE (folder.getChildFile (name).create());
        for (auto* name : c.folders)
            ASSERT_TRUE (folder.getChildFile (name).createDirectory());

        questions.clear();
        // With an empty file the manager asks where to save; the fixture records each question in
        // questions and replies with answer.
        manager.savePresetInternal (nullptr, {});

        ASSERT_EQ (questions.size(), 1u);
        EXPECT_EQ (questions[0].kind, FileQuestion::Kind::save);
        EXPECT_EQ (questions[0].title, "Choose output file location...");
        EXPECT_EQ (questions[0].filePattern, "*.rcp");
        EXPECT_EQ (questions[0].startingPoint, folder.getChildFile (c.suggested));
    }
}

TEST_F (PresetManagerTest, CancelledSaveChangesNothing)
{
    setReal (processor, Params::wetDry, 40.0f);
    processor.parameters->state.setProperty ("Current_Selected_Preset", "Mine", nullptr);
    processor.parameters->state.setProperty ("Preset_Has_Been_Modified", true, nullptr);
    const auto stateBefore = saveState (processor);
    const auto filesBefore = namesIn (folder);

    // An empty File is how the asker reports a cancel.
    answer = juce::File();
    manager.savePresetInternal (nullptr, {});

    // Only the save question is asked; no overwrite question follows a cancel, and both state and
    // folder stay byte for byte the same.
    EXPECT_EQ (questions.size(), 1u);
    EXPECT_EQ (saveState (processor), stateBefore);
    EXPECT_EQ (namesIn (folder), filesBefore);
}

TEST_F (PresetManagerTest, ATypedNameGetsThePresetExtensionAndTheOverwriteQuestionUsesIt)
{
    // What the user typed into the save dialog, the file saved, and whether a file of that
    // final name was there already (so the overwrite question is asked about it).
    struct Case
    {
        const char* typed;
        const char* saved;
        bool existing;
        bool overwrite;
    };
    // X.RCP keeps its name because the extension check ignores case; notes.txt becomes
    // notes.txt.rcp because only .rcp counts as the preset extension.
    const Case cases[] = {
        { "My Drums", "My Drums.rcp", false, true },
        { "Loud.rcp", "Loud.rcp", false, true },
        { "X.RCP", "X.RCP", false, true },
        { "notes.txt", "notes.txt.rcp", false, true },
        { "Kick", "Kick.rcp", true, true },    // asked about Kick.rcp, and replaced
        { "Snare", "Snare.rcp", true, false }, // asked about Snare.rcp, and kept
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        const auto target = folder.getChildFile (c.saved);
        const juce::MemoryBlock old ("old", 3);
        // A target that already exists makes the manager ask a second question, about overwriting,
        // which the fixture answers with overwrite.
        if (c.existing)
        {
            ASSERT_TRUE (target.replaceWithData (old.getData(), old.getSize()));
        }

        processor.parameters->state.setProperty ("Current_Selected_Preset", "Before", nullptr);
        questions.clear();
        // The answer is the name exactly as typed; adding the extension is the manager's job.
        answer = folder.getChildFile (c.typed);
        overwrite = c.overwrite;
        manager.savePresetInternal (nullptr, {});

        // There is one question for a new file and two when the final name already exists.
        ASSERT_EQ (questions.size(), c.existing ? 2u : 1u);
        if (c.existing)
        {
            EXPECT_EQ (questions[1].kind, FileQuestion::Kind::overwrite);
            EXPECT_EQ (questions[1].startingPoint, target);
        }

        if (c.overwrite)
        {
            EXPECT_EQ (contentOf (target), saveState (processor));
            // On success the selected name becomes the file name without its extension, so
            // Kick.rcp gives Kick.
            EXPECT_EQ (property ("Current_Selected_Preset").toString(), target.getFileNameWithoutExtension());
        }
        else
        {
            EXPECT_EQ (contentOf (target), old);
            // Refusing the overwrite keeps both the old bytes and the previous name.
            EXPECT_EQ (property ("Current_Selected_Preset").toString(), "Before");
        }

        // A file named exactly as typed, without the extension, is never written.
        if (! juce::String (c.typed).endsWithIgnoreCase (".rcp"))
        {
            EXPECT_FALSE (folder.getChildFile (c.typed).exists());
        }
    }
}

TEST_F (PresetManagerTest, AnAnswerArrivingLaterSavesThenAndNotAfterTheManagerIsGone)
{
    // Nothing waits for the user: the save happens when the answer comes.
    answerLater = true;
    // With answerLater set, the fixture queues each reply in pendingReplies instead of calling it,
    // so the save happens only when a queued reply runs.
    answer = folder.getChildFile ("Later");
    bool finished = false;
    // The completion callback passed here must run only after the save.
    manager.savePresetInternal (nullptr, {}, [&] { finished = true; });

    ASSERT_EQ (pendingReplies.size(), 1u);
    EXPECT_FALSE (folder.getChildFile ("Later.rcp").exists());
    EXPECT_FALSE (finished);

    // Running the queued reply performs the save and then calls the completion.
    pendingReplies[0]();
    EXPECT_TRUE (folder.getChildFile ("Later.rcp").existsAsFile());
    EXPECT_TRUE (finished);

    // An answer to a processor that is gone does nothing.
    pendingReplies.clear();
    {
        GuipluginAudioProcessor shortLived;
        // Sharing the fixture's asker makes the short-lived manager's reply land in pendingReplies
        // as well.
        shortLived.presetManager->askForFile = processor.presetManager->askForFile;
        shortLived.presetManager->savePresetInternal (nullptr, {}, [&] { ADD_FAILURE() << "ran after the manager went"; });
    }
    ASSERT_EQ (pendingReplies.size(), 1u);
    answer = folder.getChildFile ("Gone");
    // This reply runs after shortLived is destroyed; it must neither write Gone.rcp nor call the
    // completion, which would record a failure.
    pendingReplies[0]();
    EXPECT_FALSE (folder.getChildFile ("Gone.rcp").exists());
}

TEST_F (PresetManagerTest, SavingOverALongerFileLeavesExactlyTheNewStream)
{
    const auto target = folder.getChildFile ("Long.rcp");
    // 100000 bytes of 0x5a, far longer than a saved state, so any old bytes left past the new end
    // would break the equality below.
    juce::MemoryBlock longer (100000);
    longer.fillWith (0x5a);
    ASSERT_TRUE (target.replaceWithData (longer.getData(), longer.getSize()));

    setReal (processor, Params::mudCut, 50.0f);
    answer = target;
    manager.savePresetInternal (nullptr, {});

    EXPECT_EQ (contentOf (target), saveState (processor));
    EXPECT_EQ (property ("Current_Selected_Preset").toString(), "Long");
    EXPECT_FALSE ((bool) property ("Preset_Has_Been_Modified"));
    // Only the two presets are in the folder, so no temporary file is left beside the target.
    EXPECT_EQ (namesIn (folder), juce::StringArray ("Default.rcp", "Long.rcp"));
}

TEST_F (PresetManagerTest, AFailedWriteKeepsTheOldPresetAndTheNameAndMark)
{
    // Zero makes every write fail outright; a few bytes make the write come back short.
    for (const rlim_t limit : { rlim_t (0), rlim_t (10) })
    {
        SCOPED_TRACE (limit);
        const auto target = folder.getChildFile ("Keep.rcp");
        const juce::MemoryBlock old ("the old preset", 14);
        ASSERT_TRUE (target.replaceWithData (old.getData(), old.getSize()));

        processor.parameters->state.setProperty ("Current_Selected_Preset", "Before", nullptr);
        processor.parameters->state.setProperty ("Preset_Has_Been_Modified", true, nullptr);
        setReal (processor, Params::crush, (float) limit + 1.0f);

        answer = target;
        {
            // The cap holds only inside this block, so the checks below read the file with the old
            // limit back in place.
            const FileSizeLimit tooSmall (limit);
            manager.savePresetInternal (nullptr, {});
        }

        // Whether the write fails outright or comes back short, the old bytes, the name and the
        // modified mark all survive.
        EXPECT_EQ (contentOf (target), old);
        EXPECT_EQ (property ("Current_Selected_Preset").toString(), "Before");
        EXPECT_TRUE ((bool) property ("Preset_Has_Been_Modified"));
        // No partial or temporary file is left in the folder.
        EXPECT_EQ (namesIn (folder), juce::StringArray ("Default.rcp", "Keep.rcp"));
    }
}

TEST_F (PresetManagerTest, SavingOntoAFolderChangesNothing)
{
    const auto target = folder.getChildFile ("Taken.rcp");
    // Taken.rcp is a directory with a file in it; saving onto it must leave the directory and the
    // selected name untouched.
    ASSERT_TRUE (target.getChildFile ("inside.txt").create());
    processor.parameters->state.setProperty ("Current_Selected_Preset", "Before", nullptr);

    answer = target;
    manager.savePresetInternal (nullptr, {});

    EXPECT_TRUE (target.getChildFile ("inside.txt").existsAsFile());
    EXPECT_EQ (property ("Current_Selected_Preset").toString(), "Before");
    EXPECT_EQ (namesIn (folder), juce::StringArray ("Default.rcp", "Taken.rcp"));
}

TEST (PresetFileQuestion, DefaultAskerCancelsAtOnceWithoutADisplay)
{
    // With a display, the default asker would open a dialog and wait, so this test runs only
    // headless.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr)
        GTEST_SKIP() << "a display is available, so the dialog would wait for a person";

    const auto workingDirectory = juce::File::getCurrentWorkingDirectory();

    for (const auto kind : { FileQuestion::Kind::save, FileQuestion::Kind::open, FileQuestion::Kind::overwrite })
    {
        int answers = 0;
        juce::File given = presetFolder();
        // given starts as a non-empty file, so a reply carrying an empty File is visible in the
        // check below.
        defaultFileAsker() ({ kind, "Question", presetFolder(), "*.rcp" }, [&] (const juce::File& f) { given = f; ++answers; });
        // Each kind is answered exactly once, with an empty File, which means cancelled.
        EXPECT_EQ (answers, 1);
        EXPECT_EQ (given, juce::File());
    }

    // Asking must not change the process's working directory.
    EXPECT_EQ (juce::File::getCurrentWorkingDirectory(), workingDirectory);
}

// Needs an X display (the test run gives it a virtual one).
TEST (PresetFileQuestion, DefaultAskerShowsJucesOwnWindowsOnScreenWithoutAModalLoop)
{
    REQUIRE_X_DISPLAY();
    ASSERT_NE (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay(), nullptr);
    // Only JUCE's own window can be driven from the test; a platform helper would block until a
    // person answers.
    if (juce::FileChooser::isPlatformDialogAvailable())
        GTEST_SKIP() << "zenity or kdialog would show the dialog and wait for a person";

    const auto suggested = presetFolder().getChildFile ("New Preset.rcp");

    struct Case
    {
        FileQuestion::Kind kind;
        const char* title;
        int button; // what the person does: 1 confirms, 0 cancels
        juce::File expected;
    };
    // Confirming either question answers with the suggested file; cancelling the overwrite
    // question answers with an empty File.
    const Case cases[] = {
        { FileQuestion::Kind::save, "Choose output file location...", 1, suggested },
        { FileQuestion::Kind::overwrite, "File already exists", 1, suggested },
        { FileQuestion::Kind::overwrite, "File already exists", 0, juce::File() },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.title);
        bool answered = false;
        juce::File given;

        // The question returns at once; the window waits on the message thread.
        defaultFileAsker() ({ c.kind, c.title, suggested, "*.rcp" }, [&] (const juce::File& f) { given = f; answered = true; });
        // The asker has returned before any answer came, so it does not run a modal loop.
        EXPECT_FALSE (answered);

        juce::Component* shown = nullptr;
        // waitFor polls until JUCE's window becomes the modal component; the window is named after
        // the question's title.
        ASSERT_TRUE (waitFor ([&] { return (shown = juce::Component::getCurrentlyModalComponent()) != nullptr; }));
        EXPECT_EQ (shown->getName(), c.title);

        // Ending the modal state with the case's button acts as the person's confirm or cancel.
        shown->exitModalState (c.button);
        ASSERT_TRUE (waitFor ([&] { return answered; }));
        EXPECT_EQ (given, c.expected);
    }
}

TEST_F (PresetFolderTest, ListsLoadsStepsAndDeletesPresetsWithNoEditor)
{
    // Passing a file saves straight to it; the parent folder is created first for the Sub case.
    const auto saveAs = [this] (const juce::String& path, float wetDry) {
        setReal (processor, Params::wetDry, wetDry);
        const auto file = folder.getChildFile (path);
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        manager.savePresetInternal (nullptr, file);
        ASSERT_TRUE (file.existsAsFile());
    };
    saveAs ("b.rcp", 20.0f);
    saveAs ("A.rcp", 10.0f);
    saveAs ("Sub/C.rcp", 30.0f);
    ASSERT_TRUE (folder.getChildFile ("Notes.txt").replaceWithText ("not a preset"));

    // A subfolder's presets first, then the folder's own, sorted by their upper-case names.
    const auto listed = manager.refreshPresetList();
    juce::StringArray names;
    for (const auto& path : manager.presetFiles)
        names.add (juce::File (path).getRelativePathFrom (folder));
    // Notes.txt is not listed. By upper-case name the order is A, then b, then Default, and
    // Sub/C.rcp, the only subfolder's preset, comes before all of them.
    EXPECT_EQ (names.joinIntoString (" "), "Sub/C.rcp A.rcp b.rcp Default.rcp");
    ASSERT_EQ (listed.folders.size(), 1u);
    EXPECT_EQ (listed.folders[0].name, "Sub");

    ASSERT_TRUE (manager.loadPreset (folder.getChildFile ("A.rcp")));
    EXPECT_NEAR (real (processor, Params::wetDry), 10.0f, 1.0e-3f);
    EXPECT_EQ (property ("Current_Selected_Preset").toString(), "A");
    // A.rcp is at index 1, because Sub/C.rcp takes index 0.
    EXPECT_EQ (manager.currentPresetIndex(), 1);

    struct Step
    {
        int step;
        const char* name;
        float wetDry;
    };
    // Tracing the index from A at 1: +1 gives b at 2, +1 gives Default at 3, +1 wraps to C at 0,
    // -1 wraps back to Default at 3, and -1 gives b at 2. The default preset's wetDry is 100.
    const Step steps[] = { { 1, "b", 20.0f }, { 1, "Default", 100.0f }, { 1, "C", 30.0f }, { -1, "Default", 100.0f }, { -1, "b", 20.0f } };
    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.name);
        manager.stepPreset (s.step);
        EXPECT_EQ (property ("Current_Selected_Preset").toString(), s.name);
        EXPECT_NEAR (real (processor, Params::wetDry), s.wetDry, 1.0e-3f);
    }

    // While marked modified no preset is current: next is the first, previous the last.
    processor.parameters->state.setProperty ("Preset_Has_Been_Modified", true, nullptr);
    EXPECT_EQ (manager.currentPresetIndex(), -1);
    manager.stepPreset (1);
    EXPECT_EQ (property ("Current_Selected_Preset").toString(), "C");
    processor.parameters->state.setProperty ("Preset_Has_Been_Modified", true, nullptr);
    manager.stepPreset (-1);
    EXPECT_EQ (property ("Current_Selected_Preset").toString(), "Default");

    // A file that is no preset changes nothing.
    const auto before = saveState (processor);
    // A file that is not a preset and a file that is missing both return false and leave the saved
    // state byte for byte the same.
    EXPECT_FALSE (manager.loadPreset (folder.getChildFile ("Notes.txt")));
    EXPECT_FALSE (manager.loadPreset (folder.getChildFile ("Missing.rcp")));
    EXPECT_EQ (saveState (processor), before);

    // Deleting takes the file, the list entry, the name and the mark.
    processor.parameters->state.setProperty ("Preset_Has_Been_Modified", true, nullptr);
    // Index 2 is b.rcp in the list Sub/C, A, b, Default.
    ASSERT_TRUE (manager.deletePresetAt (2));
    EXPECT_FALSE (folder.getChildFile ("b.rcp").exists());
    EXPECT_EQ (manager.presetFiles.size(), 3);
    EXPECT_EQ (property ("Current_Selected_Preset").toString(), "");
    EXPECT_FALSE (static_cast<bool> (property ("Preset_Has_Been_Modified")));
    // Three entries remain, so 3 is past the end and -1 is before the start; both calls return
    // false.
    EXPECT_FALSE (manager.deletePresetAt (3));
    EXPECT_FALSE (manager.deletePresetAt (-1));
}
