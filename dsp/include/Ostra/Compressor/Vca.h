#pragma once

#include <Ostra/Compressor/ModelBase.h>

namespace Ostra
{
namespace detail
{
template <typename T>
struct VcaCore;
}

namespace Compressor
{

// VCA-style bus compressor: stereo-linked RMS detection, a threshold in dB,
// a quadratic soft knee that widens with the ratio, attack and release as
// 99 % times, an automatic release that follows the crest factor of the
// detector signal, make-up gain and an optional high-pass on the audio path.
//
// Threshold and make-up are in dB and glide over 20 ms. Setters may be called
// before or after init(); coefficients use the rate of the last init()
// (44.1 kHz before it). Enumeration values outside a table are clamped to the
// nearest entry. Nothing allocates, locks or throws after construction.
template <typename T>
class Vca final : public ModelBase<T, detail::VcaCore<T>>
{
public:
    enum AttackType : int
    {
        Attack100us,
        Attack300us,
        Attack1ms,
        Attack3ms,
        Attack10ms,
        Attack30ms
    };

    enum ReleaseType : int
    {
        Release100ms,
        Release300ms,
        Release600ms,
        Release1200ms,
        Release2400ms,
        ReleaseAuto // 100 to 2400 ms, shorter for higher crest factors
    };

    // Knee widths: 0 (hard), 12, 24 and 36 dB.
    enum RatioType : int
    {
        Ratio2,
        Ratio4,
        Ratio10,
        Ratio20
    };

    enum HpfFrequencyType : int
    {
        Hpf20Hz,
        Hpf30Hz,
        Hpf60Hz,
        Hpf105Hz,
        Hpf125Hz,
        Hpf185Hz
    };

    Vca();

    // Clears the high-pass and crest detector; gain reduction, glides and the
    // automatic release time carry on.
    void init (float sampleRate) noexcept override;

    void setAttack (AttackType attack) noexcept;
    void setRelease (ReleaseType release) noexcept;
    void setRatio (RatioType ratio) noexcept;
    void setThreshold (T dB) noexcept;
    void setMakeUp (T dB) noexcept;

    // Selects the high-pass corner and switches the filter on (it starts off).
    // While it runs, the calling thread's flush-to-zero and denormals-are-zero
    // modes are switched on and left on.
    void setHpfFrequency (HpfFrequencyType frequency) noexcept;
    void setHpfEnabled (bool enabled) noexcept;

private:
    using ModelBase<T, detail::VcaCore<T>>::impl;
};

extern template class ModelBase<float, detail::VcaCore<float>>;
extern template class ModelBase<double, detail::VcaCore<double>>;
extern template class Vca<float>;
extern template class Vca<double>;

} // namespace Compressor
} // namespace Ostra
