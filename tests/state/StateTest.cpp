/*
 * Tests how the processor saves and restores its state. StreamBuilder writes value-tree stream
 * bytes by hand, and freshStream uses it with defaultsInTreeOrder to build the exact stream a new
 * instance must write. Round-trip tests carry parameters and preset properties into a second
 * instance. The UnreadableState fixture saves a baseline in SetUp and feeds truncated, random,
 * flipped, hostile and non-finite streams. Each must either be refused with the state left exactly
 * as it was, or be taken whole so that it reads back the same.
 */
#include "support/ProcessorFixture.h"
#include "support/UnusableNumbers.h"
#include "state/ParameterTable.h"
#include "state/StateStream.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>

using namespace testutil;

namespace
{
/** Writes the stream layout of a value tree by hand, independently of JUCE's writer. */
struct StreamBuilder
{
    // The bytes written so far; the hostile-stream test also writes raw bytes into it directly
    // between builder calls.
    juce::MemoryOutputStream out;

    StreamBuilder& text (const juce::String& s)
    {
        // The length includes the terminating zero byte, so a name or string ends with a null as
        // the stream expects.
        out.write (s.toRawUTF8(), s.getNumBytesAsUTF8() + 1);
        return *this;
    }
    StreamBuilder& count (int n)
    {
        // Only one-byte counts are supported: zero is a single 0 byte, and any other n is a length
        // byte of 1 followed by n itself.
        jassert (n >= 0 && n < 256);
        if (n == 0) out.writeByte (0);
        else
        {
            out.writeByte (1);
            out.writeByte ((char) n);
        }
        return *this;
    }
    StreamBuilder& stringValue (const juce::String& s)
    {
        // The size covers the type byte, the text and its terminator: "Default" (7 bytes) is
        // announced as 9.
        count ((int) s.getNumBytesAsUTF8() + 2);
        out.writeByte (5);
        return text (s);
    }
    StreamBuilder& boolValue (bool b)
    {
        // A bool is a single type byte with no payload.
        count (1);
        out.writeByte (b ? 2 : 3);
        return *this;
    }
    StreamBuilder& doubleValue (double d)
    {
        // One type byte plus the eight bytes of the double gives 9.
        count (9);
        out.writeByte (4);
        out.writeDouble (d);
        return *this;
    }
    StreamBuilder& param (const juce::String& id, double value)
    {
        // A PARAM node always has two properties, id and value, in that order, and no children.
        text ("PARAM").count (2);
        text ("id").stringValue (id);
        text ("value").doubleValue (value);
        return count (0); // no children
    }
    // Returns a copy of the stream, so the builder can still be used afterwards.
    juce::MemoryBlock bytes() { return out.getMemoryBlock(); }
};

// The order must match the order the processor writes its PARAM children, or the byte comparison
// fails. Width is 2.3f widened to double, because the stored value comes from a float parameter
// and is not exactly 2.3.
std::vector<std::pair<juce::String, double>> defaultsInTreeOrder()
{
    // clang-format off
    return { { Params::h1h2, 0.0 }, { Params::wetDry, 100.0 }, { Params::airz, 1.0 }, { Params::width, (double) 2.3f },
             { Params::inputGain, 0.0 }, { Params::mudCut, 20.0 }, { Params::heat, 1.0 }, { Params::pop, -10.0 }, { Params::crush, 0.0 },
             { Params::outputGain, 0.0 }, { Params::boom, -20.0 }, { Params::thump, 1.0 }, { Params::oversampling, 0.0 }, { Params::power, 0.0 } };
    // clang-format on
}

juce::MemoryBlock freshStream()
{
    StreamBuilder b;
    // The root has two properties, the preset name and the modified flag, written before the child
    // count.
    b.text ("Dedaz5000").count (2);
    b.text ("Current_Selected_Preset").stringValue ("Default");
    b.text ("Preset_Has_Been_Modified").boolValue (false);
    // 14 children, one for each entry of defaultsInTreeOrder.
    b.count (14);
    for (const auto& [id, value] : defaultsInTreeOrder())
        b.param (id, value);
    return b.bytes();
}
} // namespace

TEST (State, FreshInstanceWritesTheExactStream)
{
    GuipluginAudioProcessor p;
    const auto saved = saveState (p);
    const auto expected = freshStream();

    ASSERT_GE (saved.getSize(), 10u);
    // The first 10 bytes are the root type and its terminator; checking them first gives a clearer
    // failure than the whole-block comparison.
    EXPECT_EQ (std::memcmp (saved.getData(), "Dedaz5000\0", 10), 0);
    EXPECT_EQ (saved, expected) << "saved " << saved.getSize() << " bytes, expected " << expected.getSize();
}

TEST (State, SavingReplacesTheBlockContent)
{
    GuipluginAudioProcessor p;
    // The block starts with 5000 zero bytes, so the comparison shows that saving replaces the
    // content rather than appending to it or leaving a tail.
    juce::MemoryBlock block (5000, true);
    p.getStateInformation (block);
    EXPECT_EQ (block, freshStream());
}

TEST (State, RoundTripIntoSecondInstance)
{
    GuipluginAudioProcessor a;
    // clang-format off
    const std::pair<const char*, float> settings[] = {
        { Params::wetDry, 42.5f }, { Params::inputGain, -6.3f }, { Params::heat, 1.75f }, { Params::width, 3.1f },
        { Params::h1h2, 1.0f }, { Params::oversampling, 2.0f },
    };
    // clang-format on
    for (auto [id, value] : settings)
        setReal (a, id, value);
    // A name beyond ASCII, with characters of two, three and four bytes in UTF-8.
    const auto name = juce::String (juce::CharPointer_UTF8 ("Dr\xc3\xbcms \xe2\x99\xab \xf0\x9d\x84\x9e"));
    // Written straight into the tree; the parameters are set through setReal above.
    a.parameters->state.setProperty ("Current_Selected_Preset", name, nullptr);
    a.parameters->state.setProperty ("Preset_Has_Been_Modified", true, nullptr);

    // Saved straight after the changes, before any timer could mirror them into the tree.
    const auto bytes = saveState (a);

    GuipluginAudioProcessor b;
    // Restores a's stream into a separate instance; every parameter, both preset properties and a
    // second save are then compared.
    b.setStateInformation (bytes.getData(), (int) bytes.getSize());

    for (auto* parameter : a.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        SCOPED_TRACE (ranged->getParameterID());
        EXPECT_EQ (real (b, ranged->getParameterID()), real (a, ranged->getParameterID()));
    }
    EXPECT_EQ (b.parameters->state["Current_Selected_Preset"].toString(), name);
    EXPECT_EQ ((bool) b.parameters->state["Preset_Has_Been_Modified"], true);
    // Saving b must reproduce a's bytes exactly, so restoring and saving again loses or reorders
    // nothing.
    EXPECT_EQ (saveState (b), bytes);
}

TEST (State, ForeignRootTypeStillAppliesKnownParametersAndDefaultsTheRest)
{
    StreamBuilder s;
    // A root of another type, with zero properties and two children.
    s.text ("SomethingElse").count (0).count (2);
    s.param (Params::pop, 12.5);
    s.param (Params::oversampling, 3.0);
    const auto bytes = s.bytes();

    GuipluginAudioProcessor p;
    // wetDry is moved away from its default so the test can show that parameters missing from the
    // stream are reset to 100.
    setReal (p, Params::wetDry, 10.0f); // not in the stream: back to its default
    p.setStateInformation (bytes.getData(), (int) bytes.getSize());

    EXPECT_EQ (real (p, Params::pop), 12.5f);
    EXPECT_EQ (real (p, Params::oversampling), 3.0f);
    EXPECT_EQ (real (p, Params::wetDry), 100.0f);
    // The root type is kept as read, not replaced by the processor's own type.
    EXPECT_EQ (p.parameters->state.getType().toString(), "SomethingElse");
}

class UnreadableState : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Both values differ from the defaults, so a restore that fell back to defaults would
        // change the baseline.
        setReal (p, Params::heat, 1.5f);
        setReal (p, Params::oversampling, 1.0f);
        before = saveState (p);
    }

    void expectUnchangedAfter (const void* data, size_t size)
    {
        p.setStateInformation (data, (int) size);
        // Both the saved bytes and a parameter value must match the baseline, so a refused stream
        // must not touch the tree or the parameters.
        EXPECT_EQ (saveState (p), before);
        EXPECT_EQ (real (p, Params::heat), 1.5f);
    }

    /** Gives the processor `data` (after restoring the state of SetUp) and checks that it
        either changed nothing or now holds the tree JUCE reads from the bytes, in a form that
        reads back the same. Returns true when the bytes were taken. */
    bool takesOrIgnores (const void* data, size_t size)
    {
        // A previous call in the same loop may have taken its bytes, so the baseline is restored
        // and checked first.
        p.setStateInformation (before.getData(), (int) before.getSize());
        EXPECT_EQ (saveState (p), before);

        p.setStateInformation (data, (int) size);
        const auto after = saveState (p);
        // An identical save means the bytes were ignored.
        if (after == before)
            return false;

        // Otherwise the processor must hold exactly what JUCE reads from these bytes: same type,
        // same properties.
        const auto tree = juce::ValueTree::readFromData (data, size);
        EXPECT_TRUE (tree.isValid());
        const auto& held = p.parameters->state;
        EXPECT_EQ (held.getType(), tree.getType());
        for (int k = 0; k < tree.getNumProperties(); ++k)
        {
            const auto name = tree.getPropertyName (k);
            EXPECT_EQ (held[name], tree[name]) << name.toString();
        }

        // Every parameter holds the tree's value as the parameter takes it (limited to its
        // range, on its steps), or its default where the tree has none.
        for (auto* parameter : p.getParameters())
        {
            auto& ranged = *dynamic_cast<juce::RangedAudioParameter*> (parameter);
            const auto id = ranged.getParameterID();
            // When no child has this id, an invalid tree comes back; it has no "value" property,
            // so the default is expected.
            const auto child = tree.getChildWithProperty ("id", id);
            const auto stored = child.getProperty ("value");
            const auto value = real (p, id);
            EXPECT_TRUE (std::isfinite (value)) << id;
            EXPECT_GE (value, ranged.getNormalisableRange().start) << id;
            EXPECT_LE (value, ranged.getNormalisableRange().end) << id;

            if (! child.hasProperty ("value"))
            {
                // The default is stored normalised and is converted to a real value for the
                // comparison.
                EXPECT_EQ (value, ranged.convertFrom0to1 (ranged.getDefaultValue())) << id;
            }
            else if (std::isfinite ((double) stored))
            {
                // A round trip through the normalised range clamps to the range and snaps to
                // steps; for example 1e30 stored for wetDry comes out as 100. Non-finite stored
                // values are checked only by the range checks above.
                EXPECT_EQ (value, ranged.convertFrom0to1 (ranged.convertTo0to1 ((float) (double) stored))) << id;
            }
        }

        // What it holds is readable: saved, it reads back as the same tree, and gives another
        // instance the same settings.
        EXPECT_TRUE (juce::ValueTree::readFromData (after.getData(), after.getSize()).isEquivalentTo (p.parameters->copyState()));
        // A second instance loads the saved bytes, to show the held state carries the same
        // settings elsewhere.
        reader.setStateInformation (after.getData(), (int) after.getSize());
        for (auto* parameter : p.getParameters())
        {
            const auto id = dynamic_cast<juce::RangedAudioParameter*> (parameter)->getParameterID();
            EXPECT_EQ (real (reader, id), real (p, id)) << id;
        }
        return true;
    }

    GuipluginAudioProcessor p;
    GuipluginAudioProcessor reader;
    juce::MemoryBlock before;
};

TEST_F (UnreadableState, EmptyAndNullBlocks)
{
    const char byte = 'D';
    // A zero size with a valid pointer, a null pointer with zero and with a nonzero size, and a
    // negative size must all leave the state unchanged.
    expectUnchangedAfter (&byte, 0);
    expectUnchangedAfter (nullptr, 0);
    expectUnchangedAfter (nullptr, 100);
    p.setStateInformation (&byte, -5);
    EXPECT_EQ (saveState (p), before);
}

TEST_F (UnreadableState, EveryTruncationOfAValidStream)
{
    const auto valid = freshStream();

    // Every proper prefix, from 1 byte to one short of the whole; the empty case is covered by
    // EmptyAndNullBlocks.
    for (size_t length = 1; length < valid.getSize(); ++length)
    {
        SCOPED_TRACE (length);
        expectUnchangedAfter (valid.getData(), length);
    }
}

TEST_F (UnreadableState, RandomBytes)
{
    // A fixed seed keeps the 2000 trials the same on every run.
    std::mt19937 rng (1234);
    int taken = 0;

    for (int trial = 0; trial < 2000; ++trial)
    {
        // Lengths from 1 to 300 bytes.
        std::vector<uint8_t> bytes (1 + rng() % 300);
        for (auto& b : bytes)
            b = (uint8_t) rng();
        if (trial % 2 == 0) // give half of them a plausible start
            std::memcpy (bytes.data(), "Dedaz5000", std::min<size_t> (bytes.size(), 10));

        SCOPED_TRACE (trial);
        taken += takesOrIgnores (bytes.data(), bytes.size()) ? 1 : 0;
    }

    // Random bytes hardly ever hold a whole tree.
    EXPECT_LT (taken, 20);
}

// Flipping single bytes of a real stream either yields a readable tree, which the processor
// then holds, or changes nothing.
TEST_F (UnreadableState, EveryFlippedByteOfAValidStream)
{
    const auto valid = freshStream();
    int taken = 0;

    for (size_t i = 0; i < valid.getSize(); ++i)
    {
        SCOPED_TRACE ("byte " + std::to_string (i));
        juce::MemoryBlock damaged (valid);
        // XOR with 0xa5 changes every bit pattern of the byte, so no position keeps its value.
        static_cast<uint8_t*> (damaged.getData())[i] ^= 0xa5;
        taken += takesOrIgnores (damaged.getData(), damaged.getSize()) ? 1 : 0;
    }

    // Both outcomes occur: damaged values are read, damaged structure is refused.
    EXPECT_GT (taken, 0);
    // At least one flipped byte must be refused.
    EXPECT_LT (taken, (int) valid.getSize());
}

TEST_F (UnreadableState, HostileCountsAndNesting)
{
    std::vector<juce::MemoryBlock> hostile;

    { // two billion children announced, none present
        juce::MemoryOutputStream s;
        s.write ("Dedaz5000", 10);
        // Zero properties, then a child count written as four bytes (the 4 is its length byte)
        // holding 0x7fffffff.
        s.writeByte (0);
        s.writeByte (4);
        s.writeInt (0x7fffffff);
        hostile.push_back (s.getMemoryBlock());
    }
    { // a binary value claiming two gigabytes
        juce::MemoryOutputStream s;
        s.write ("Dedaz5000", 10);
        // One property named "x"; its value size is announced in four bytes as 0x7fffffff, but
        // only two bytes follow.
        s.writeByte (1);
        s.writeByte (1);
        s.write ("x", 2);
        s.writeByte (4);
        s.writeInt (0x7fffffff);
        s.writeByte (8);
        s.writeByte (0);
        hostile.push_back (s.getMemoryBlock());
    }
    { // children nested a hundred thousand deep
        juce::MemoryOutputStream s;
        // Each level is a node of type "a" with zero properties and one child, so the nesting
        // never closes.
        for (int i = 0; i < 100000; ++i)
        {
            s.write ("a", 2);
            s.writeByte (0);
            s.writeByte (1);
            s.writeByte (1);
        }
        hostile.push_back (s.getMemoryBlock());
    }
    { // a size byte announcing more than four bytes
        juce::MemoryOutputStream s;
        s.write ("Dedaz5000", 10);
        // A length byte of 9, larger than the four bytes the comment above allows.
        s.writeByte (9);
        s.writeByte (0);
        hostile.push_back (s.getMemoryBlock());
    }
    { // a root without a type
        // An empty type name, then zero properties and zero children.
        hostile.push_back (juce::MemoryBlock ("\0\0\0", 3));
    }
    // Text that is not UTF-8 (JUCE would keep it, then save a stream that does not read back):
    // a stray continuation byte, a lead byte without its continuation, an overlong "/", a
    // surrogate, and a code point above U+10FFFF, in the root's type and in a string value.
    for (const char* bad : { "\x80", "D\xc3", "\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80" })
    {
        const auto length = std::strlen (bad);

        StreamBuilder type;
        // The bad bytes and a terminator form the root type, followed by zero properties and zero
        // children.
        type.out.write (bad, length + 1);
        type.count (0).count (0);
        hostile.push_back (type.bytes());

        StreamBuilder value;
        // One property whose string value is the bad bytes, sized as for stringValue: length plus
        // type byte plus terminator.
        value.text ("Dedaz5000").count (1).text ("Current_Selected_Preset").count ((int) length + 2);
        value.out.writeByte (5);
        value.out.write (bad, length + 1);
        value.count (0);
        hostile.push_back (value.bytes());
    }

    for (size_t i = 0; i < hostile.size(); ++i)
    {
        SCOPED_TRACE (i);
        expectUnchangedAfter (hostile[i].getData(), hostile[i].getSize());
    }
}

TEST_F (UnreadableState, NumbersNoParameterCanTake)
{
    const auto fresh = freshStream();
    std::vector<std::pair<juce::String, juce::MemoryBlock>> cases;

    // Every parameter with every unusable number, once stored as a double and once as text.
    for (const auto* id : Params::all)
    {
        for (const auto& number : unusableNumbers())
        {
            cases.emplace_back (juce::String (id) + " = double " + number.text, withParameterValue (fresh, id, number.value));
            cases.emplace_back (juce::String (id) + " = text " + number.text, withParameterValue (fresh, id, juce::String (number.text)));
        }
    }

    // A NaN anywhere else would reach JUCE's conversion of numbers to text.
    const auto edited = [&fresh] (std::function<void (juce::ValueTree&)> edit) {
        // Edits a tree read from the fresh stream and writes it back with JUCE's own writer.
        auto tree = juce::ValueTree::readFromData (fresh.getData(), fresh.getSize());
        edit (tree);
        juce::MemoryOutputStream out;
        tree.writeToStream (out);
        return out.getMemoryBlock();
    };
    const juce::var nan (std::numeric_limits<double>::quiet_NaN());
    cases.emplace_back ("preset name NaN", edited ([&] (auto& t) { t.setProperty ("Current_Selected_Preset", nan, nullptr); }));
    // Child 3 is width, the fourth entry in tree order.
    cases.emplace_back ("id NaN", edited ([&] (auto& t) { t.getChild (3).setProperty ("id", nan, nullptr); }));
    cases.emplace_back ("unknown parameter NaN", edited ([&] (auto& t) {
                            // A parameter id the processor does not have.
                            t.appendChild (juce::ValueTree ("PARAM", { { "id", "knob99" }, { "value", nan } }), nullptr);
                        }));
    cases.emplace_back ("NaN in a list", edited ([&] (auto& t) {
                            // The NaN sits inside a list that is nested in another list.
                            t.setProperty ("list", juce::Array<juce::var> { 1.0, juce::Array<juce::var> { nan } }, nullptr);
                        }));

    for (const auto& [what, bytes] : cases)
    {
        SCOPED_TRACE (what);
        expectUnchangedAfter (bytes.getData(), bytes.getSize());

        juce::String problem;
        // Besides refusing the stream, readStateStream returns an invalid tree and fills in a
        // description of the problem.
        EXPECT_FALSE (readStateStream (bytes.getData(), bytes.getSize(), problem).isValid());
        EXPECT_FALSE (problem.isEmpty());
    }

    // After all the cases, no parameter may have taken a non-finite value.
    for (const auto* id : Params::all)
        EXPECT_TRUE (std::isfinite (real (p, id))) << id;
}

TEST_F (UnreadableState, ProblemNamesTheParameterAndItsValue)
{
    const auto fresh = freshStream();
    struct Case
    {
        const char* id;
        juce::var value;
        const char* expected;
    };
    // Each message names the parameter by its id string and shows the stored value; 1e300 is
    // finite but beyond what a float parameter value can hold.
    const Case cases[] = {
        { Params::wetDry, std::numeric_limits<double>::quiet_NaN(), "parameter \"knob1\" holds nan, not a finite number" },
        { Params::inputGain, -std::numeric_limits<double>::infinity(), "parameter \"knob2\" holds -inf, not a finite number" },
        { Params::outputGain, 1.0e300, "parameter \"knob7\" holds 1e+300, beyond the range of a parameter value" },
        { Params::width, "inf", "parameter \"knob11\" holds \"inf\", not a finite number" },
    };

    for (const auto& c : cases)
    {
        const auto bytes = withParameterValue (fresh, c.id, c.value);
        juce::String problem;
        readStateStream (bytes.getData(), bytes.getSize(), problem);
        EXPECT_EQ (problem, c.expected);
    }

    juce::String problem;
    // A valid stream is read and leaves problem empty.
    EXPECT_TRUE (readStateStream (fresh.getData(), fresh.getSize(), problem).isValid());
    EXPECT_EQ (problem, "");
}

TEST (State, FiniteValuesOfAnyStoredTypeAreTaken)
{
    struct Case
    {
        const char* id;
        juce::var stored;
        float expected;
    };
    // Integer, text and huge finite values are accepted and clamped to the range: 1e30 for wetDry
    // gives 100, -1e30 for outputGain gives -100, and 2^62 for inputGain gives 24.
    const Case cases[] = {
        { Params::pop, juce::int64 (12), 12.0f },
        { Params::pop, "12.5", 12.5f },
        { Params::oversampling, 2, 2.0f },
        { Params::wetDry, 1.0e30, 100.0f }, // a float, held to the range
        { Params::outputGain, -1.0e30, -100.0f },
        { Params::inputGain, juce::int64 (1) << 62, 24.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " = " + c.stored.toString());
        GuipluginAudioProcessor p;
        // Each case starts from a fresh instance and the default stream, with one value replaced.
        const auto bytes = withParameterValue (freshStream(), c.id, c.stored);
        p.setStateInformation (bytes.getData(), (int) bytes.getSize());
        EXPECT_EQ (real (p, c.id), c.expected);
    }
}
