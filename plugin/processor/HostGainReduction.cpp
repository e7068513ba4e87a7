// The gain reduction hosts read from a VST3 edit controller through PreSonus' extension
// (Presonus::IGainReductionInfo, which JUCE ships): JUCE's wrapper asks the processor, as
// VST3ClientExtensions, for any interface it does not know itself.
#include "PluginProcessor.h"

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wnon-virtual-dtor", "-Wshadow", "-Wunused-parameter", "-Wextra-semi",
                                     "-Wzero-as-null-pointer-constant", "-Wold-style-cast")
#include <pluginterfaces/base/funknown.h>
#include <juce_audio_processors/format_types/pslextensions/ipslgainreduction.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include <cstring>

namespace
{
bool sameId (const Steinberg::TUID a, const Steinberg::TUID b) noexcept
{
    return std::memcmp (a, b, sizeof (Steinberg::TUID)) == 0;
}

/** Hands the host the processor's total reduction: both compressors' in dB, 0 while the engine
    does not run. One is made per query and lives until the host releases it; hosts ask only
    while the plug-in they hold, and so its processor, exists. */
class GainReductionInfo final : public Presonus::IGainReductionInfo
{
public:
    explicit GainReductionInfo (const GuipluginAudioProcessor& p) : processor (p) {}
    virtual ~GainReductionInfo() = default;

    double PLUGIN_API getGainReductionValueInDb() override { return static_cast<double> (processor.totalGainReduction()); }

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID wanted, void** obj) override
    {
        if (sameId (wanted, Presonus::IGainReductionInfo_iid) || sameId (wanted, Steinberg::FUnknown_iid))
        {
            addRef();
            *obj = this;
            return Steinberg::kResultOk;
        }
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }

    Steinberg::uint32 PLUGIN_API addRef() override { return ++references; }

    Steinberg::uint32 PLUGIN_API release() override
    {
        const auto left = --references;
        if (left == 0)
            delete this;
        return left;
    }

private:
    const GuipluginAudioProcessor& processor;
    std::atomic<Steinberg::uint32> references { 1 };
};
} // namespace

int32_t GuipluginAudioProcessor::queryIEditController (const Steinberg::TUID iid, void** obj)
{
    if (! sameId (iid, Presonus::IGainReductionInfo_iid))
        return Steinberg::kNoInterface;

    *obj = static_cast<Presonus::IGainReductionInfo*> (new GainReductionInfo (*this));
    return Steinberg::kResultOk;
}
