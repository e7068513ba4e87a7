#pragma once

/** The settings a filter was last designed for, so that a block whose knobs have not moved
    does not design it again (a rate of 0: not designed yet). */
struct DesignKey
{
    double rate = 0.0;
    float first = 0.0f, second = 0.0f;

    bool operator== (const DesignKey& other) const noexcept
    {
        return rate == other.rate && first == other.first && second == other.second;
    }

    /** Whether the key moved to `next`, which it then holds. */
    bool changeTo (const DesignKey& next) noexcept
    {
        if (next == *this)
            return false;
        *this = next;
        return true;
    }
};
