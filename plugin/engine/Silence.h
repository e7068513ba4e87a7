#pragma once

#include <cstdint>
#include <cstring>

/** Whether the first n samples of `channels` channels hold only zeros (of either sign): the
    bits of every sample but the sign bit are 0. One pass the compiler vectorises. */
inline bool isSilent (const float* const* x, int channels, int n) noexcept
{
    std::uint32_t any = 0;
    for (int ch = 0; ch < channels; ++ch)
    {
        for (int i = 0; i < n; ++i)
        {
            std::uint32_t bits;
            std::memcpy (&bits, x[ch] + i, sizeof bits);
            any |= bits & 0x7fffffffu;
        }
    }
    return any == 0;
}
