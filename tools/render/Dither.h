#pragma once

#include <cstdint>

/** TPDF dither for integer samples: before rounding, each sample gets the sum of two
    independent uniform values of +-half a step, which makes the rounding error a steady noise
    independent of the signal instead of distortion that follows it (harmonics of a quiet tone,
    the tail of a fade). Seeded the same way every time, so a render is repeatable to the bit. */
class TpdfDither
{
public:
    /** The next offset, in steps: triangular over (-1, 1). */
    double next() noexcept { return uniform() - uniform(); }

private:
    std::uint64_t state = 0x9e3779b97f4a7c15ull;

    // xorshift64*: fast, and good enough for noise that only has to be white and independent.
    double uniform() noexcept
    {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return (double) ((state * 0x2545f4914f6cdd1dull) >> 11) * (1.0 / 9007199254740992.0);
    }
};
