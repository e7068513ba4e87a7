// Replays the fuzzers' seed corpus and every input a fuzzer ever found failing.
#include "engine/EngineFixture.h"

TEST (FuzzRegression, StoredStateInputsRestoreSafely)
{
    const juce::File fuzzDir (TARVO2_TESTS_DIR "/fuzz");
    auto inputs = fuzzDir.findChildFiles (juce::File::findFiles, true, "*");
    ASSERT_FALSE (inputs.isEmpty());

    for (const auto& f : inputs)
    {
        if (f.getFileExtension() == ".cpp" || f.getFileExtension() == ".h" || f.getFileName() == "CMakeLists.txt")
            continue;

        SCOPED_TRACE (f.getFullPathName());
        Engine e (2, 44100.0, 64);
        juce::MemoryBlock bytes;
        ASSERT_TRUE (f.loadFileAsData (bytes));
        e.processor.setStateInformation (bytes.getData(), (int) bytes.getSize());

        auto b = noise (2, 256, 0.5f);
        e.process (b);
        for (int i = 0; i < 256; ++i)
            ASSERT_TRUE (std::isfinite (b.getSample (0, i)) && std::isfinite (b.getSample (1, i)));
    }
}
