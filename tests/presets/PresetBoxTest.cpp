// The preset selector: menu building, loading, the modified mark and the button operations.
// HOME is a temporary folder (TestMain.cpp).
#include "presets/PresetBox.h"
#include "support/PresetFolderFixture.h"
#include "support/UnusableNumbers.h"
#include "state/ParameterTable.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <vector>

using namespace testutil;

namespace
{
/** The state stream of a fresh instance with Wet/Dry at `wetDry`, carrying `name` inside. */
juce::MemoryBlock presetBytes (const juce::String& name, float wetDry)
{
    GuipluginAudioProcessor source;
    // The tests' folder holds their own presets only: this helper instance must not bring
    // back the factory folder the fixture removed.
    source.presetManager->presetDirectory.getChildFile ("Factory").deleteRecursively();
    setReal (source, Params::wetDry, wetDry);
    source.parameters->copyState(); // the change reaches the tree (and marks it) first
    source.parameters->state.setProperty ("Current_Selected_Preset", name, nullptr);
    source.parameters->state.setProperty ("Preset_Has_Been_Modified", false, nullptr); // as a saved preset
    // The bytes are used both as a .rcp file and directly with setStateInformation, as in the host
    // restore test.
    return saveState (source);
}

/** "Sub{Item#1} Item#2": texts, item IDs and submenus depth first; disabled entries end in "!". */
juce::String describe (const juce::PopupMenu& menu)
{
    // Example: a submenu "Drums" holding Kick with ID 1, followed by Snare with ID 2, gives
    // "Drums{Kick#1} Snare#2". An empty submenu gives "Empty{}" and an empty menu gives "".
    juce::StringArray parts;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        auto part = item.text;

        // Submenu entries show their contents in braces and no ID; only leaf items show "#" and
        // their ID.
        if (item.subMenu != nullptr)
            part << "{" << describe (*item.subMenu) << "}";
        else
            part << "#" << item.itemID;

        // The "!" goes after the whole part, so a disabled submenu reads "Name{...}!".
        parts.add (part + (item.isEnabled ? "" : "!"));
    }

    return parts.joinIntoString (" ");
}

/** Makes a file impossible to delete, even for root, for as long as it lives. */
class Undeletable
{
public:
    // active records whether the flag was actually set. Tests check it and skip where the file
    // system or privileges refuse.
    explicit Undeletable (const juce::File& f) : file (f) { active = setImmutable (true); }
    ~Undeletable()
    {
        // The flag is cleared only if this object set it, so the fixture can delete the folder
        // afterwards.
        if (active)
            setImmutable (false);
    }

    bool active = false;

private:
    bool setImmutable (bool on) const
    {
        // A read-only descriptor is enough for the flag ioctls.
        const auto fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY);
        if (fd < 0)
            return false;

        int flags = 0;
        // The current flags are read first so that only the immutable bit changes. If that read
        // fails, the set is skipped and false is returned.
        auto ok = ::ioctl (fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ok && ::ioctl (fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close (fd);
        return ok;
    }

    juce::File file;
};

class PresetBoxTest : public PresetFolderTest
{
protected:
    // Creates missing parent folders, so nested paths such as "Kits/Old/Tom.rcp" work. A failed
    // ASSERT here returns only from this helper.
    void write (const juce::String& relativePath, const juce::MemoryBlock& bytes)
    {
        const auto file = folder.getChildFile (relativePath);
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
    }

    // The file name and the name stored inside are the same here; LoadTakesTheNameStoredInTheFile
    // writes them apart.
    void writePreset (const juce::String& name, float wetDry) { write (name + ".rcp", presetBytes (name, wetDry)); }

    // Each case starts from a folder that exists but holds nothing, not even Default.rcp.
    void emptyFolder() { ASSERT_TRUE (folder.deleteRecursively() && folder.createDirectory()); }

    /** What choosing an item from the pop-up does; the load runs through the message loop. */
    static void choose (PresetBox& box, const juce::String& itemText)
    {
        // Matches items by their visible text across the box's flat list. If no item matches,
        // nothing is selected and only the pending messages run.
        for (int i = 0; i < box.getNumItems(); ++i)
            if (box.getItemText (i) == itemText)
                box.setSelectedItemIndex (i, juce::sendNotificationAsync);

        // The asynchronous notification means the load happens here, in the message loop, not
        // inside setSelectedItemIndex.
        ASSERT_TRUE (runPendingMessages());
    }

    juce::String name() { return property ("Current_Selected_Preset").toString(); }
    bool modified() { return property ("Preset_Has_Been_Modified"); }
};
} // namespace

// Names compare upper-cased. "_X" sorts after "A" and "B" because '_' comes after 'Z' in ASCII.
// Folders come before files at each level, and IDs count up through submenus in display order.
TEST_F (PresetBoxTest, MenuListsSubfoldersFirstThenPresetsSortedByUpperCaseNames)
{
    struct Case
    {
        std::vector<const char*> entries; // a trailing "/" makes a folder
        const char* menu;
    };

    // "Drums.old" shows as "Drums", and "Loud.RCP" is listed while "Notes.txt" is not.
    // "Folder.rcp" is a folder, so it becomes a submenu rather than a preset.
    const Case cases[] = {
        { { "b.rcp", "A.rcp", "_x.rcp" }, "A#1 b#2 _x#3" },
        { { "Snare.rcp", "Drums.old/Kick.rcp" }, "Drums{Kick#1} Snare#2" },
        { { "A.rcp", "Empty/" }, "Empty{} A#1" },
        { { "Loud.RCP", "Notes.txt" }, "Loud#1" },
        { { "Zed.rcp", "Kits/Clap.rcp", "Kits/Old/Tom.rcp" }, "Kits{Old{Tom#1} Clap#2} Zed#3" },
        { { "Folder.rcp/Inside.rcp" }, "Folder{Inside#1}" },
        { {}, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.menu);
        emptyFolder();

        for (const juce::String entry : c.entries)
        {
            if (entry.endsWith ("/"))
                ASSERT_TRUE (folder.getChildFile (entry.dropLastCharacters (1)).createDirectory());
            else
                write (entry, juce::MemoryBlock ("x", 1));
        }

        PresetBox box (*processor.presetManager);
        EXPECT_EQ (describe (*box.getRootMenu()), juce::String (c.menu));

        // Item i has ID i + 1 and belongs to entry i of the manager's list.
        const auto& files = processor.presetManager->presetFiles;
        // The flat item count includes items inside submenus, so it equals the length of the
        // manager's list.
        ASSERT_EQ (files.size(), box.getNumItems());

        for (int i = 0; i < box.getNumItems(); ++i)
        {
            EXPECT_EQ (box.getItemId (i), i + 1);
            EXPECT_EQ (juce::File (files[i]).getFileNameWithoutExtension(), box.getItemText (i));
        }
    }
}

TEST_F (PresetBoxTest, EmptyFolderShowsItsMessagesAndTheButtonsDoNothing)
{
    emptyFolder();
    PresetBox box (*processor.presetManager);

    EXPECT_EQ (box.getNumItems(), 0);
    EXPECT_EQ (box.getTextWhenNoChoicesAvailable(), "No Presets In Directory");
    // With no items, the box still shows the name kept in the state tree.
    EXPECT_EQ (box.getText(), "Default");

    // The box follows the tree property at once, with no message loop in between.
    processor.parameters->state.setProperty ("Current_Selected_Preset", "", nullptr);
    EXPECT_EQ (box.getText(), "");
    EXPECT_EQ (box.getTextWhenNothingSelected(), "No Preset Selected");

    // "Gone" names no file, so none of the three buttons has anything to move to or delete.
    processor.parameters->state.setProperty ("Current_Selected_Preset", "Gone", nullptr);
    const auto before = saveState (processor);

    box.selectNextPreset();
    box.selectPreviousPreset();
    box.deleteSelectedPreset();
    ASSERT_TRUE (runPendingMessages());

    EXPECT_EQ (box.getText(), "Gone");
    // The state is byte for byte unchanged, even after the queued messages run.
    EXPECT_EQ (saveState (processor), before);
}

TEST_F (PresetBoxTest, ParameterChangeMarksThePresetAndChoosingItAgainReloadsIt)
{
    writePreset ("A", 25.0f);
    writePreset ("B", 75.0f);
    PresetBox box (*processor.presetManager);

    choose (box, "A");
    EXPECT_NEAR (real (processor, Params::wetDry), 25.0f, 1.0e-3f);
    EXPECT_EQ (box.getText(), "A");
    EXPECT_EQ (name(), "A");
    EXPECT_FALSE (modified());

    setReal (processor, Params::wetDry, 60.0f);
    // The mark appears only once the parameter change reaches the tree, so the test waits for it.
    EXPECT_TRUE (waitFor ([&] { return box.getText() == "A*"; }));
    EXPECT_TRUE (modified());
    // While marked, no item is selected, so choosing A again is a new selection and reloads the
    // file.
    EXPECT_EQ (box.getSelectedItemIndex(), -1);

    choose (box, "A");
    EXPECT_NEAR (real (processor, Params::wetDry), 25.0f, 1.0e-3f);
    EXPECT_EQ (box.getText(), "A");
    EXPECT_FALSE (modified());

    // Loading must not mark the preset once the parameter state catches up with the new tree
    // (its timer would do this flush).
    processor.parameters->copyState();
    ASSERT_TRUE (runPendingMessages());
    EXPECT_EQ (box.getText(), "A");
    EXPECT_FALSE (modified());
}

TEST_F (PresetBoxTest, LoadTakesTheNameStoredInTheFile)
{
    write ("Renamed.rcp", presetBytes ("Original", 30.0f));
    PresetBox box (*processor.presetManager);

    choose (box, "Renamed");
    EXPECT_NEAR (real (processor, Params::wetDry), 30.0f, 1.0e-3f);
    EXPECT_EQ (box.getText(), "Renamed");
    // The box shows the file name, while the tree keeps the name stored in the file.
    EXPECT_EQ (name(), "Original");
}

TEST_F (PresetBoxTest, DeletingTheSelectedPresetClearsTheName)
{
    writePreset ("A", 25.0f);
    PresetBox box (*processor.presetManager);
    choose (box, "A");

    box.deleteSelectedPreset();
    ASSERT_TRUE (runPendingMessages());

    EXPECT_FALSE (folder.getChildFile ("A.rcp").exists());
    EXPECT_EQ (box.getText(), "");
    EXPECT_EQ (box.getSelectedItemIndex(), -1);
    EXPECT_EQ (name(), "");
    EXPECT_FALSE (modified());
    // Only the fixture's Default.rcp is left in the menu.
    EXPECT_EQ (describe (*box.getRootMenu()), "Default#1");

    setReal (processor, Params::wetDry, 60.0f);
    // With the name cleared, the mark alone gives "*".
    EXPECT_TRUE (waitFor ([&] { return box.getText() == "*"; }));
}

TEST_F (PresetBoxTest, ADeleteThatCannotRemoveTheFileKeepsNameAndMark)
{
    writePreset ("A", 25.0f);
    PresetBox box (*processor.presetManager);
    choose (box, "A");

    const auto file = folder.getChildFile ("A.rcp");
    const Undeletable guard (file);
    if (! guard.active)
        GTEST_SKIP() << "this file system cannot make a file undeletable";

    box.deleteSelectedPreset();
    ASSERT_TRUE (runPendingMessages());

    // A delete that fails leaves the file, the name and the unmodified flag as they were.
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_EQ (box.getText(), "A");
    EXPECT_EQ (name(), "A");
    EXPECT_FALSE (modified());
}

TEST_F (PresetBoxTest, PreviousAndNextWrapAround)
{
    writePreset ("A", 10.0f);
    writePreset ("B", 20.0f);
    writePreset ("C", 30.0f);
    // Default.rcp is removed, so the list is exactly A, B, C at indexes 0 to 2. Previous from 0
    // wraps to 2 (C), and next from 2 wraps to 0 (A).
    ASSERT_TRUE (folder.getChildFile ("Default.rcp").deleteFile());

    struct Case
    {
        int from; // -1: nothing selected, as while the preset is marked modified
        void (PresetBox::*operation)();
        const char* loaded;
    };

    const Case cases[] = {
        { 0, &PresetBox::selectPreviousPreset, "C" },
        { 2, &PresetBox::selectNextPreset, "A" },
        { 1, &PresetBox::selectPreviousPreset, "A" },
        { 1, &PresetBox::selectNextPreset, "C" },
        { -1, &PresetBox::selectPreviousPreset, "C" },
        { -1, &PresetBox::selectNextPreset, "A" },
    };

    PresetBox box (*processor.presetManager);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.from) + " to " + c.loaded);
        // Setting the index without notification loads nothing, so only the operation under test
        // loads a preset.
        box.setSelectedItemIndex (c.from, juce::dontSendNotification);

        (box.*c.operation)();
        ASSERT_TRUE (runPendingMessages());

        EXPECT_EQ (box.getText(), c.loaded);
        EXPECT_EQ (name(), c.loaded);
    }
}

// Folders may hold presets of the same name (Drums/Punch, Bass/Punch): after a menu rebuild,
// which reloads the selected item, the box must stay on the one loaded or saved, not switch to
// the first of that name.
TEST_F (PresetBoxTest, APresetNamedLikeOneInAnotherFolderKeepsItsOwnState)
{
    write ("One/Same.rcp", presetBytes ("Same", 25.0f));
    write ("Two/Same.rcp", presetBytes ("Same", 75.0f));
    PresetBox box (*processor.presetManager);

    // The second of the two in the menu (the file system decides which folder comes first).
    const juce::File second (manager.presetFiles[1]);
    ASSERT_EQ (second.getFileName(), "Same.rcp");
    // The expected value follows whichever folder the file system listed second.
    const float secondWetDry = second.getParentDirectory().getFileName() == "Two" ? 75.0f : 25.0f;

    box.setSelectedItemIndex (1, juce::sendNotificationAsync);
    ASSERT_TRUE (runPendingMessages());
    EXPECT_NEAR (real (processor, Params::wetDry), secondWetDry, 1.0e-3f);

    // The rebuild reloads the selected item and must find index 1 again, not the first "Same".
    box.refreshMenu();
    ASSERT_TRUE (runPendingMessages());
    EXPECT_EQ (box.getSelectedItemIndex(), 1);
    EXPECT_NEAR (real (processor, Params::wetDry), secondWetDry, 1.0e-3f);

    setReal (processor, Params::wetDry, 60.0f);
    // The fixture answers the save dialog with the second file, so the save overwrites that one.
    answer = second;
    box.savePreset();
    ASSERT_TRUE (runPendingMessages());
    EXPECT_EQ (box.getSelectedItemIndex(), 1);
    EXPECT_NEAR (real (processor, Params::wetDry), 60.0f, 1.0e-3f);

    // An editor opened later shows the same item.
    PresetBox reopened (*processor.presetManager);
    EXPECT_EQ (reopened.getSelectedItemIndex(), 1);
}

TEST_F (PresetBoxTest, HostilePresetFilesChangeNothing)
{
    const auto valid = presetBytes ("Bad", 5.0f);
    // Writes the valid stream, then grows the file to the given size. std::filesystem::resize_file
    // fills the added space with zeros, so only the size differs from a valid file.
    const auto padTo = [&valid] (juce::int64 size) {
        return [&valid, size] (const juce::File& f) {
            f.replaceWithData (valid.getData(), valid.getSize());
            std::filesystem::resize_file (f.getFullPathName().toStdString(), (std::uintmax_t) size);
        };
    };
    // The block is captured by value, so each case keeps its own bytes.
    const auto withBytes = [] (juce::MemoryBlock bytes) {
        return [bytes] (const juce::File& f) { f.replaceWithData (bytes.getData(), bytes.getSize()); };
    };

    // 4096 random bytes from a fixed seed of 1234, the same on every run.
    juce::MemoryBlock noise (4096);
    juce::Random random (1234);
    random.fillBitsRandomly (noise.getData(), noise.getSize());

    struct Case
    {
        juce::String what;
        std::function<void (const juce::File&)> beforeMenu, afterMenu;
    };

    // In the folder case, valid bytes are written first so the menu lists Bad as a preset; the
    // file becomes a folder only after the menu is built. The FIFO has no writer, and a plain open
    // of it for reading would wait for one.
    std::vector<Case> cases = {
        { "empty", withBytes ({}), {} },
        { "truncated", withBytes (juce::MemoryBlock (valid.getData(), valid.getSize() / 2)), {} },
        { "random bytes", withBytes (noise), {} },
        { "a valid stream made larger than the cap", padTo (ProcessorPresetManager::maximumPresetFileSize + 1), {} },
        { "replaced by a folder", withBytes (valid),
          [] (const juce::File& f) { f.deleteFile(); f.getChildFile ("inside.rcp").create(); } },
        { "a FIFO", [] (const juce::File& f) { ::mkfifo (f.getFullPathName().toRawUTF8(), 0644); }, {} },
    };

    // One case for every parameter paired with each number from unusableNumbers, each written into
    // an otherwise valid stream.
    for (const auto* id : Params::all)
        for (const auto& number : unusableNumbers())
            cases.push_back ({ juce::String (id) + " = " + number.text, withBytes (withParameterValue (valid, id, number.value)), {} });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        emptyFolder();
        writePreset ("Good", 40.0f);
        const auto bad = folder.getChildFile ("Bad.rcp");
        c.beforeMenu (bad);

        PresetBox box (*processor.presetManager);
        choose (box, "Good");
        // The snapshot is taken after Good has loaded; choosing Bad must leave it exactly as it
        // is.
        const auto before = saveState (processor);

        if (c.afterMenu)
            c.afterMenu (bad);

        choose (box, "Bad");

        EXPECT_EQ (saveState (processor), before);
        EXPECT_EQ (box.getText(), "Good");
        for (const auto* id : Params::all)
            EXPECT_TRUE (std::isfinite (real (processor, id))) << id;
    }
}

// A file exactly at the cap loads, while one byte more is turned down in the hostile case above.
TEST_F (PresetBoxTest, FilesUpToTheCapStillLoad)
{
    const auto valid = presetBytes ("Big", 5.0f);
    write ("Big.rcp", valid);
    std::filesystem::resize_file (folder.getChildFile ("Big.rcp").getFullPathName().toStdString(),
                                  (std::uintmax_t) ProcessorPresetManager::maximumPresetFileSize);

    PresetBox box (*processor.presetManager);
    choose (box, "Big");

    EXPECT_NEAR (real (processor, Params::wetDry), 5.0f, 1.0e-3f);
    EXPECT_EQ (name(), "Big");
}

TEST_F (PresetBoxTest, AMissingPresetFileIsAskedFor)
{
    writePreset ("Gone", 25.0f);
    PresetBox box (*processor.presetManager);
    const auto stashed = folder.getSiblingFile ("Stashed.rcp");
    ASSERT_TRUE (folder.getChildFile ("Gone.rcp").moveFileTo (stashed));

    // An empty File answer stands for a cancelled dialog.
    answer = juce::File();
    const auto before = saveState (processor);
    choose (box, "Gone");

    // The missing file leads to exactly one open question, which starts in the preset folder.
    ASSERT_EQ (questions.size(), 1u);
    EXPECT_EQ (questions[0].kind, FileQuestion::Kind::open);
    EXPECT_EQ (questions[0].title, "Choose preset...");
    EXPECT_EQ (questions[0].startingPoint, folder);
    EXPECT_EQ (questions[0].filePattern, "*.rcp");
    EXPECT_EQ (saveState (processor), before);

    answer = stashed;
    // Answered with the moved file, the same item now loads it and takes the name stored inside.
    choose (box, "Gone");

    EXPECT_EQ (questions.size(), 2u);
    EXPECT_NEAR (real (processor, Params::wetDry), 25.0f, 1.0e-3f);
    EXPECT_EQ (name(), "Gone");
}

TEST_F (PresetBoxTest, HostRestoreRebindsTheBoxToTheNewTree)
{
    writePreset ("A", 25.0f);
    writePreset ("B", 75.0f);
    PresetBox box (*processor.presetManager);
    choose (box, "A");

    const auto restored = presetBytes ("B", 75.0f);
    processor.setStateInformation (restored.getData(), (int) restored.getSize());
    // The restore replaces the state tree; the box shows the new name at once and marks later
    // changes on the new tree.
    EXPECT_EQ (box.getText(), "B");

    setReal (processor, Params::wetDry, 60.0f);
    EXPECT_TRUE (waitFor ([&] { return box.getText() == "B*"; }));
    EXPECT_TRUE (modified());
}

// Automation, a host's generic controls or a render change the sound with the editor closed;
// the project must still come back showing the preset as modified.
TEST_F (PresetBoxTest, AChangeMadeWithTheEditorClosedIsSavedWithTheMark)
{
    writePreset ("A", 25.0f);
    {
        // The box lives only in this scope, so the change below happens with no box listening.
        PresetBox box (*processor.presetManager);
        choose (box, "A");
    }
    ASSERT_EQ (name(), "A");
    ASSERT_FALSE (modified());

    setReal (processor, Params::wetDry, 60.0f); // through the host interface, no editor open
    const auto saved = saveState (processor);
    // Saving pushes the pending change into the tree first, so the mark is already set in the
    // saved bytes.
    EXPECT_TRUE (modified());

    GuipluginAudioProcessor reopened;
    // Removed as in presetBytes, so the reopened instance's folder holds only the tests' presets.
    reopened.presetManager->presetDirectory.getChildFile ("Factory").deleteRecursively();
    reopened.setStateInformation (saved.getData(), (int) saved.getSize());
    PresetBox box (*reopened.presetManager);
    EXPECT_EQ (box.getText(), "A*");
    EXPECT_NEAR (real (reopened, Params::wetDry), 60.0f, 1.0e-3f);
}

TEST_F (PresetBoxTest, SavingRightAfterAParameterChangeStoresAnUnmodifiedPreset)
{
    PresetBox box (*processor.presetManager);
    const auto target = folder.getChildFile ("Fresh.rcp");

    setReal (processor, Params::wetDry, 42.0f);
    answer = target;
    // The save happens before any flush of the parameter state. The file must still hold the new
    // value together with its own name, unmarked.
    box.savePreset();

    juce::MemoryBlock written;
    ASSERT_TRUE (target.loadFileAsData (written));
    const auto tree = juce::ValueTree::readFromData (written.getData(), written.getSize());
    EXPECT_EQ (tree["Current_Selected_Preset"].toString(), "Fresh");
    EXPECT_FALSE ((bool) tree["Preset_Has_Been_Modified"]);
    EXPECT_NEAR ((double) tree.getChildWithProperty ("id", Params::wetDry)["value"], 42.0, 1.0e-3);

    // A flush after the save must not mark the preset that was just written.
    processor.parameters->copyState(); // what the parameter state's timer does
    ASSERT_TRUE (runPendingMessages());
    EXPECT_EQ (box.getText(), "Fresh");
    EXPECT_FALSE (modified());
    EXPECT_NEAR (real (processor, Params::wetDry), 42.0f, 1.0e-3f);
}

TEST_F (PresetBoxTest, CancelledSaveLeavesTheBoxAsItWas)
{
    writePreset ("A", 25.0f);
    PresetBox box (*processor.presetManager);
    choose (box, "A");
    setReal (processor, Params::wetDry, 60.0f);
    ASSERT_TRUE (waitFor ([&] { return box.getText() == "A*"; }));
    const auto before = saveState (processor);

    answer = juce::File();
    box.savePreset();
    ASSERT_TRUE (runPendingMessages());

    EXPECT_EQ (box.getText(), "A*");
    EXPECT_EQ (saveState (processor), before);
    // A cancelled save adds no file to the menu and clears no mark.
    EXPECT_EQ (describe (*box.getRootMenu()), "A#1 Default#2");
}

TEST_F (PresetBoxTest, AnswersArrivingAfterTheBoxClosedNeverReachIt)
{
    // The editor closes while the save and open questions wait for the person.
    writePreset ("Gone", 50.0f);
    // The fixture queues the dialog replies in pendingReplies instead of answering at once.
    answerLater = true;
    answer = folder.getChildFile ("Late");
    {
        PresetBox box (manager);
        // The save asks the first question. Choosing the deleted Gone with a synchronous
        // notification asks the second, open question before the box is destroyed.
        box.savePreset();

        ASSERT_TRUE (folder.getChildFile ("Gone.rcp").deleteFile());
        for (int i = 0; i < box.getNumItems(); ++i)
            if (box.getItemText (i) == "Gone")
                box.setSelectedItemIndex (i, juce::sendNotificationSync);
    }
    ASSERT_EQ (pendingReplies.size(), 2u);
    EXPECT_EQ (questions[1].kind, FileQuestion::Kind::open);

    // The save still happens, for the processor; the load has no box left to run in.
    for (auto& reply : pendingReplies)
        reply();
    ASSERT_TRUE (runPendingMessages());

    EXPECT_TRUE (folder.getChildFile ("Late.rcp").existsAsFile());
    EXPECT_EQ (name(), "Late");
    EXPECT_FALSE (modified());
}
