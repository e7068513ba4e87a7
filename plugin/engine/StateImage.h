#pragma once

#include <algorithm>
#include <cstring>
#include <vector>

/** The bytes of the engine's states, taken after a block, to tell whether the block moved any
    of them. Its room is made once (prepare); taking an image then allocates nothing. */
class StateImage
{
public:
    /** Starts an image that grows as it is filled: for measuring the room an engine needs. */
    void startGrowing()
    {
        bytes.clear();
        growing = true;
    }

    /** Keeps the room the last image took; later images fill it without allocating. */
    void fixRoom()
    {
        growing = false;
        bytes.shrink_to_fit();
        used = bytes.size();
    }

    void clear() noexcept
    {
        if (growing)
            bytes.clear();
        used = 0;
        complete = true;
    }

    template <typename Object>
    void add (const Object& object) noexcept
    {
        addBytes (&object, sizeof (Object));
    }

    void addBytes (const void* data, size_t n) noexcept
    {
        addWritten (n, [data, n] (unsigned char* to) noexcept { std::memcpy (to, data, n); });
    }

    /** n bytes that write (destination) writes. */
    template <typename Write>
    void addWritten (size_t n, Write&& write) noexcept
    {
        if (growing)
            bytes.resize (used + n);

        if (n > bytes.size() - used)
        {
            complete = false;
            return;
        }

        write (bytes.data() + used);
        used += n;
    }

    /** Whether both hold the same bytes, and neither ran out of room. */
    bool operator== (const StateImage& other) const noexcept
    {
        return complete && other.complete && used == other.used && std::memcmp (bytes.data(), other.bytes.data(), used) == 0;
    }

    void swap (StateImage& other) noexcept
    {
        bytes.swap (other.bytes);
        std::swap (used, other.used);
        std::swap (growing, other.growing);
        std::swap (complete, other.complete);
    }

private:
    std::vector<unsigned char> bytes;
    size_t used = 0;
    bool growing = false;
    bool complete = true;
};
