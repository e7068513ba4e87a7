#pragma once

#include "support/ProcessorFixture.h"
#include "presets/ProcessorPresetManager.h"

#include <vector>

/** A processor on a fresh preset folder (holding only Default.rcp), whose preset code asks
    the test instead of the user: every question is recorded, a file question gets `answer`
    and an overwrite question gets a yes while `overwrite` is true. With `answerLater` set the
    replies wait in `pendingReplies`, as a person's would. */
class PresetFolderTest : public ::testing::Test
{
public:
    static juce::File presetRoot()
    {
        return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Norvale");
    }

protected:
    PresetFolderTest()
    {
        processor.presetManager->askForFile = [this] (const FileQuestion& q, const FileAnswer& reply) {
            questions.push_back (q);
            const auto given = q.kind != FileQuestion::Kind::overwrite ? answer
                                                                       : (overwrite ? q.startingPoint : juce::File());
            if (answerLater)
                pendingReplies.push_back ([reply, given] { reply (given); });
            else
                reply (given);
        };
    }

    bool wiped = presetRoot().deleteRecursively();
    GuipluginAudioProcessor processor;
    ProcessorPresetManager& manager = *processor.presetManager;
    juce::File folder = manager.presetDirectory;
    // These tests look at a folder holding Default.rcp only (the factory presets have their own).
    bool factoryRemoved = folder.getChildFile ("Factory").deleteRecursively();

    std::vector<FileQuestion> questions;
    juce::File answer;
    bool overwrite = true;
    bool answerLater = false;
    std::vector<std::function<void()>> pendingReplies;

    juce::var property (const char* id) { return processor.parameters->state[id]; }
};
