// The engine's settings come from one list: every parameter the reader takes moves a setting of
// its own, and a fresh processor reads the settings' defaults.
#include "support/ProcessorFixture.h"
#include "engine/EngineSettings.h"
#include "state/EngineSettingsReader.h"
#include "state/ParameterTable.h"

#include <iomanip>
#include <set>
#include <sstream>

namespace
{
/** Every member by name and value, written without the settings' own comparison. */
std::string describe (const EngineSettings& s)
{
    std::ostringstream text;
    text << std::setprecision (9);
#define DESCRIBE_SETTING(type, name, parameter, reading) text << #name " " << s.name << " ";
    ENGINE_SETTINGS (DESCRIBE_SETTING)
#undef DESCRIBE_SETTING
    return text.str();
}

/** A value of the row that is not its default: the far end of its range. */
float awayFromDefault (const ParameterRow& row)
{
    return row.defaultValue == row.start ? row.end : row.start;
}
} // namespace

TEST (EngineSettings, EveryParameterTheReaderTakesMovesASettingOfItsOwn)
{
    GuipluginAudioProcessor processor (GuipluginAudioProcessor::Presets::none);
    std::set<std::string> moved;
    int taken = 0;

    for (const auto& row : parameterTable)
    {
        SCOPED_TRACE (row.id);
        EngineSettings applied;
        if (! EngineSettingsReader::apply (applied, row.id, awayFromDefault (row)))
            continue;
        ++taken;
        EXPECT_NE (applied, EngineSettings {});
        EXPECT_NE (describe (applied), describe (EngineSettings {}));
        EXPECT_TRUE (moved.insert (describe (applied)).second) << "another parameter moves the same setting";

        // The reader the audio thread uses, over the host's parameter.
        const float before = testutil::real (processor, row.id);
        testutil::setReal (processor, row.id, awayFromDefault (row));
        const EngineSettings read = EngineSettingsReader (*processor.parameters).read();
        EXPECT_NE (read, EngineSettings {});
        EXPECT_EQ (describe (read), describe (applied));
        testutil::setReal (processor, row.id, before);
    }
    EXPECT_EQ (static_cast<size_t> (taken), EngineSettings::count) << "a setting no parameter reaches";

    // The switches of the engine as a whole are no settings of a block.
    EngineSettings s;
    EXPECT_FALSE (EngineSettingsReader::apply (s, Params::power, 1.0f));
    EXPECT_FALSE (EngineSettingsReader::apply (s, Params::oversampling, 3.0f));
    EXPECT_FALSE (EngineSettingsReader::apply (s, "knob12", 1.0f));
    EXPECT_EQ (describe (s), describe (EngineSettings {}));
}

TEST (EngineSettings, AFreshProcessorReadsExactlyTheDefaults)
{
    GuipluginAudioProcessor processor (GuipluginAudioProcessor::Presets::none);
    const EngineSettings read = EngineSettingsReader (*processor.parameters).read();
    EXPECT_EQ (read, EngineSettings {});
    EXPECT_EQ (describe (read), describe (EngineSettings {}));
}
