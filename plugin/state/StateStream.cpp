/*
 * Checks a saved state's bytes against juce::ValueTree's stream layout before JUCE reads them,
 * then checks the numbers of the tree read. Walker moves one cursor through the bytes: a tree is a
 * type name, properties as a name plus a value record, then child trees; each value record states
 * its own byte count, which must match what its marker holds. Every read is bounded by the size,
 * nesting stops at maxDepth, and text must be strict UTF-8. readStateStream returns a tree only
 * when both checks pass.
 */
#include "state/StateStream.h"

#include "state/StateNumbers.h"

#include <cstdint>

namespace
{
// Deepest nesting of child trees, and of lists inside a value, that the walk accepts; it bounds
// the recursion of tree() and value().
constexpr int maxDepth = 64;

// Value record markers of juce::var's stream layout.
enum Marker : std::uint8_t
{
    markerInt = 1,
    markerBoolTrue = 2,
    markerBoolFalse = 3,
    markerDouble = 4,
    markerString = 5,
    markerInt64 = 6,
    markerArray = 7,
    markerBinary = 8,
};

class Walker
{
public:
    Walker (const std::uint8_t* d, std::size_t n) noexcept : data (d), size (n) {}

    bool tree (int depth) noexcept
    {
        std::size_t typeLength = 0;

        // The depth is checked before any further reading, and a tree's type name may not be
        // empty.
        if (depth > maxDepth || ! string (typeLength) || typeLength == 0)
            return false;

        int numProperties = 0;

        // A compressed int carries a sign bit, so negative counts must be refused here.
        if (! compressedInt (numProperties) || numProperties < 0)
            return false;

        for (int i = 0; i < numProperties; ++i)
        {
            std::size_t nameLength = 0;

            if (! string (nameLength) || nameLength == 0 || ! value (depth))
                return false;
        }

        int numChildren = 0;

        if (! compressedInt (numChildren) || numChildren < 0)
            return false;

        for (int i = 0; i < numChildren; ++i)
            if (! tree (depth + 1))
                return false;

        return true;
    }

private:
    bool skip (std::size_t n) noexcept
    {
        // Written as n > size - pos rather than pos + n > size, so a huge n cannot wrap around;
        // pos never passes size, so the subtraction cannot underflow.
        if (n > size - pos)
            return false;

        pos += n;
        return true;
    }

    bool byte (std::uint8_t& b) noexcept
    {
        if (pos >= size)
            return false;

        b = data[pos++];
        return true;
    }

    // Text up to and including its zero byte; the length excludes the zero.
    bool string (std::size_t& length) noexcept
    {
        const auto start = pos;

        // b starts non-zero so at least one byte is read; the loop ends after taking the zero, or
        // fails at the end of the data.
        for (std::uint8_t b = 1; b != 0;)
            if (! byte (b))
                return false;

        // pos now sits past the zero, hence the minus one: for "ab" and its zero from start 10,
        // pos is 13 and the length 2.
        length = pos - start - 1;
        return isUtf8 (data + start, length);
    }

    // Strict UTF-8: no stray or missing continuation bytes, no overlong forms, surrogates or
    // code points above U+10FFFF. JUCE keeps such text as it is but measures it as decoded,
    // so a tree holding it would be saved as a stream that no longer reads back.
    static bool isUtf8 (const std::uint8_t* text, std::size_t length) noexcept
    {
        constexpr std::uint32_t smallest[] = { 0, 0x80, 0x800, 0x10000 }; // by continuation bytes

        for (std::size_t i = 0; i < length;)
        {
            const std::uint8_t lead = text[i++];

            if (lead < 0x80)
                continue;

            // Continuation bytes implied by the lead: 0xc0 to 0xdf gives 1, 0xe0 to 0xef 2, 0xf0
            // to 0xf7 3; a continuation byte as lead (0x80 to 0xbf) or 0xf8 and up is refused.
            const int extra = lead >= 0xf8 ? -1 : lead >= 0xf0 ? 3
                                              : lead >= 0xe0   ? 2
                                              : lead >= 0xc0   ? 1
                                                               : -1;

            if (extra < 0 || static_cast<std::size_t> (extra) > length - i)
                return false;

            // Keeps the lead's payload bits: 0x1f with one extra byte, 0x0f with two, 0x07 with
            // three.
            std::uint32_t codePoint = lead & (0x3fu >> extra);

            for (int k = 0; k < extra; ++k, ++i)
            {
                if ((text[i] & 0xc0) != 0x80)
                    return false;

                codePoint = (codePoint << 6) | (text[i] & 0x3fu);
            }

            // An overlong form decodes below the smallest code point its length allows: C1 91
            // gives 0x51, under 0x80, so it is refused.
            if (codePoint < smallest[extra] || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff))
                return false;
        }

        return true;
    }

    bool compressedInt (int& result) noexcept
    {
        std::uint8_t sizeByte = 0;

        if (! byte (sizeByte))
            return false;

        // The low seven bits count little-endian magnitude bytes and the top bit is the sign: 0x82
        // 0x10 0x00 reads two bytes, 16, negated to -16.
        const int numBytes = sizeByte & 0x7f;

        if (numBytes > 4)
            return false;

        std::uint32_t magnitude = 0;

        for (int i = 0; i < numBytes; ++i)
        {
            std::uint8_t b = 0;

            if (! byte (b))
                return false;

            magnitude |= static_cast<std::uint32_t> (b) << (8 * i);
        }

        // Keeps the negation within int, so -0x80000000 is never produced.
        if (magnitude > 0x7fffffffu)
            return false;

        result = (sizeByte & 0x80) != 0 ? -static_cast<int> (magnitude) : static_cast<int> (magnitude);
        return true;
    }

    bool value (int depth) noexcept
    {
        int numBytes = 0;

        if (! compressedInt (numBytes))
            return false;

        if (numBytes <= 0)
            return numBytes == 0; // a void value

        const auto start = pos;
        std::uint8_t marker = 0;

        if (! byte (marker))
            return false;

        // numBytes counts the marker byte, so the payload is one less.
        const auto payload = static_cast<std::size_t> (numBytes) - 1;

        switch (marker)
        {
            case markerInt: return payload == 4 && skip (4);
            case markerInt64: return payload == 8 && skip (8);
            case markerDouble: return payload == 8 && skip (8);
            case markerBoolTrue:
            case markerBoolFalse: return payload == 0;
            case markerArray:
            {
                int count = 0;

                if (depth > maxDepth || ! compressedInt (count) || count < 0)
                    return false;

                for (int i = 0; i < count; ++i)
                    if (! value (depth + 1))
                        return false;

                // The items must fill exactly the bytes the record claims, marker included, as
                // measured from start.
                return pos - start == static_cast<std::size_t> (numBytes);
            }
            case markerString:
            {
                // The text, which ends at its first zero byte, then its zero.
                std::size_t length = 0;
                // Stops at the first zero, the payload's end or the data's end; only the text
                // before the zero is checked, and skip then makes sure the whole payload fits.
                while (length < payload && pos + length < size && data[pos + length] != 0)
                    ++length;
                return isUtf8 (data + pos, length) && skip (payload);
            }
            case markerBinary:
            // Binary data and unknown markers are passed over by their byte count without looking
            // inside.
            default: return skip (payload);
        }
    }

    const std::uint8_t* data;
    std::size_t size;
    std::size_t pos = 0;
};
} // namespace

bool isCompleteStateStream (const void* data, std::size_t size) noexcept
{
    // A null or empty buffer is never a complete state.
    if (data == nullptr || size == 0)
        return false;

    return Walker (static_cast<const std::uint8_t*> (data), size).tree (0);
}

juce::ValueTree readStateStream (const void* data, std::size_t size, juce::String& problem)
{
    problem = {};
    // JUCE reads the bytes only after the walk has accepted them.
    auto tree = isCompleteStateStream (data, size) ? juce::ValueTree::readFromData (data, size) : juce::ValueTree();

    if (! tree.isValid())
        problem = "not a complete saved state";
    else
        problem = findUnusableNumber (tree);

    // On any problem the caller gets an invalid tree, never a partly checked one.
    return problem.isEmpty() ? tree : juce::ValueTree();
}
