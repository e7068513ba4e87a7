// Replays the fuzzers' seed corpus and every input a fuzzer ever found failing, each through
// the entry point of the fuzzer that runs it (FuzzTargets.h). The state and preset fuzzers start
// from the same seeds, the settings and typed-value fuzzers from their own; scripts/gate/fuzz.sh
// keeps a failing input under regressions/<target>/.
#include "fuzz/FuzzTargets.h"
#include "fuzz/TypedValueFuzzTarget.h"
#include "fuzz/ZoomSettingsFuzzTarget.h"

#include <gtest/gtest.h>

namespace
{
template <typename Target>
void replay (Target& target, std::initializer_list<const char*> folders)
{
    for (const auto* folder : folders)
    {
        const auto dir = juce::File (TARVO2_TESTS_DIR "/fuzz").getChildFile (folder);
        const auto inputs = dir.findChildFiles (juce::File::findFiles, true, "*");
        ASSERT_FALSE (inputs.isEmpty()) << "no inputs in " << dir.getFullPathName();

        for (const auto& f : inputs)
        {
            SCOPED_TRACE (f.getFullPathName());
            juce::MemoryBlock bytes;
            ASSERT_TRUE (f.loadFileAsData (bytes));
            EXPECT_TRUE (target.run (static_cast<const std::uint8_t*> (bytes.getData()), bytes.getSize()));
        }
    }
}
} // namespace

TEST (FuzzRegression, SavedStateInputsThroughSetStateInformation)
{
    StateFuzzTarget target;
    replay (target, { "corpus/state", "regressions/state" });
}

TEST (FuzzRegression, PresetInputsThroughThePresetBox)
{
    PresetFuzzTarget target;
    replay (target, { "corpus/state", "regressions/preset" });

    // The seeds are saved states, so most of them load: the inputs really reach the loader.
    EXPECT_GT (target.loadedInputs, 0);
}

TEST (FuzzRegression, ZoomSettingsInputsThroughTheSettingsReader)
{
    ZoomSettingsFuzzTarget target;
    replay (target, { "corpus/settings", "regressions/settings" });
}

TEST (FuzzRegression, TypedValueInputsThroughEveryParameter)
{
    TypedValueFuzzTarget target;
    replay (target, { "corpus/typed_value", "regressions/typed_value" });
}
