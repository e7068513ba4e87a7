#pragma once

#include <Ostra/Compressor/ModelBase.h>

namespace Ostra
{
namespace detail
{
template <typename T>
struct FetCore;
}

namespace Compressor
{

// FET-style compressor: stereo-linked peak detection against a fixed 0 dBFS
// threshold with a hard knee, an input gain that drives it and an output gain
// that compensates. Attack and release are 1/e time constants. Ratio16Drive
// also blends in tanh saturation in proportion to the gain reduction.
//
// Gains are in dB and glide over 20 ms. Setters may be called before or after
// init(); coefficients use the rate of the last init() (44.1 kHz before it).
// Enumeration values outside a table are clamped to the nearest entry.
// Nothing allocates, locks or throws after construction.
template <typename T>
class Fet final : public ModelBase<T, detail::FetCore<T>>
{
public:
    enum AttackType : int
    {
        Attack10ms,
        Attack800us,
        Attack670us,
        Attack540us,
        Attack410us,
        Attack280us,
        Attack150us,
        Attack20us,
        AttackInstant
    };

    enum ReleaseType : int
    {
        Release1100ms,
        Release925ms,
        Release750ms,
        Release575ms,
        Release400ms,
        Release225ms,
        Release50ms,
        ReleaseInstant
    };

    enum RatioType : int
    {
        Ratio1,
        Ratio2,
        Ratio4,
        Ratio8,
        Ratio12,
        Ratio20,
        Ratio16Drive // 16:1 with the saturation drive on
    };

    Fet();

    void init (float sampleRate) noexcept override;

    // Input gain in dB; also scales the side-chain input.
    void setInput (T dB) noexcept;
    void setOutput (T dB) noexcept;
    void setAttack (AttackType attack) noexcept;
    void setRelease (ReleaseType release) noexcept;
    void setRatio (RatioType ratio) noexcept;

private:
    using ModelBase<T, detail::FetCore<T>>::impl;
};

extern template class ModelBase<float, detail::FetCore<float>>;
extern template class ModelBase<double, detail::FetCore<double>>;
extern template class Fet<float>;
extern template class Fet<double>;

} // namespace Compressor
} // namespace Ostra
