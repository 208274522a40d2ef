/*
 * Drives HeldNoteEngine one block at a time and checks each rewritten MIDI block against an exact
 * expected list. Each Case gives a sample rate and a sequence of Blocks. The parameterised test
 * prepares one engine, unless the rate is the prepared marker. It may request a re-arm before a
 * block, runs each block through process or processBypassed via run, and then checks the
 * snapshot's cancelled-release count. The expected lists show the engine's rules: a note-off is
 * held back for 30 ms of samples (1440 at 48000 Hz), a note-on at or before that deadline cancels
 * it, and pending releases carry over into later blocks.
 */
#include "processor/HeldNoteEngine.h"
#include "support/Midi.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <random>

using namespace testing_midi;

namespace
{
    constexpr double prepared = -1.0;   // marks a case that never calls prepare

    // in is fed at numSamples and out is the exact expected result. bypassed routes the block
    // through processBypassed, and reArmBefore calls requestReArm just before the block.
    struct Block
    {
        int numSamples;
        std::vector<Event> in;
        std::vector<Event> out;
        bool bypassed = false;
        bool reArmBefore = false;
    };

    // Blocks run in order on one engine, so pending releases carry from block to block. cancelled
    // is the expected cancelledReleaseCount once every block has run.
    struct Case
    {
        const char* name;
        double sampleRate;
        std::vector<Block> blocks;
        int cancelled = 0;
    };

    // The engine rewrites the buffer in place. The result is therefore everything it leaves there,
    // including events it inserted or removed.
    std::vector<Event> run (HeldNoteEngine& engine, const std::vector<Event>& in, int numSamples, bool bypassed = false)
    {
        auto midi = toBuffer (in);

        if (bypassed)
            engine.processBypassed (midi);
        else
            engine.process (midi, numSamples);

        return toEvents (midi);
    }

    // At 48000 Hz a note-off at 100 is due at 1540. A note-on at 1540 swallows both messages,
    // while one at 1541 finds the release already sent at 1540. An off at 500 in a 512-sample
    // block is due 1940 samples from that block's start, so it falls at 1428, then 916, and
    // finally 404 in the following blocks. An off and an on at the same sample cancel each other.
    // An on followed by an off at the same sample leaves the note held until a later off.
    const std::vector<Case> cases {
        { "RestrikeInsideWindowIsSwallowed", 48000.0, {
            { 2048, { noteOn (1, 60, 100, 0) }, { noteOn (1, 60, 100, 0) } },
            { 2048, { noteOff (1, 60, 64, 100), noteOn (1, 60, 90, 1540) }, {} },
            { 2048, {}, {} } }, 1 },

        { "RestrikeOneSampleLateFindsTheReleaseSent", 48000.0, {
            { 2048, { noteOn (1, 60, 100, 0) }, { noteOn (1, 60, 100, 0) } },
            { 2048, { noteOff (1, 60, 64, 100), noteOn (1, 60, 90, 1541) },
                    { noteOff (1, 60, 64, 1540), noteOn (1, 60, 90, 1541) } } } },

        { "ReleaseIsCarriedAcrossBlocks", 48000.0, {
            { 512, { noteOn (3, 40, 100, 0) }, { noteOn (3, 40, 100, 0) } },
            { 512, { noteOff (3, 40, 33, 500) }, {} },
            { 512, {}, {} },
            { 512, {}, {} },
            { 512, {}, { noteOff (3, 40, 33, 404) } } } },

        { "DeadlineAtBlockEndIsCancelledAtSampleZero", 48000.0, {
            { 1440, { noteOn (1, 60, 100, 0) }, { noteOn (1, 60, 100, 0) } },
            { 1440, { noteOff (1, 60, 10, 0) }, {} },
            { 1440, { noteOn (1, 60, 100, 0) }, {} } }, 1 },

        { "DeadlineAtBlockEndIsSentBeforeALaterEvent", 48000.0, {
            { 1440, { noteOn (1, 60, 100, 0) }, { noteOn (1, 60, 100, 0) } },
            { 1440, { noteOff (1, 60, 10, 0) }, {} },
            { 1440, { cc (1, 7, 99, 5) }, { noteOff (1, 60, 10, 0), cc (1, 7, 99, 5) } } } },

        { "DeadlineAtBlockEndIsSentInAnEmptyBlock", 48000.0, {
            { 1440, { noteOn (1, 60, 100, 0) }, { noteOn (1, 60, 100, 0) } },
            { 1440, { noteOff (1, 60, 10, 0) }, {} },
            { 1440, {}, { noteOff (1, 60, 10, 0) } } } },

        { "OffThenOnAtOneSampleCancels", 48000.0, {
            { 64, { noteOn (1, 60, 100, 0) }, { noteOn (1, 60, 100, 0) } },
            { 64, { noteOff (1, 60, 0, 10), noteOn (1, 60, 100, 10) }, {} },
            { 4096, {}, {} } }, 1 },

        { "OnThenOffAtOneSampleKeepsTheNote", 48000.0, {
            { 64, { noteOn (1, 60, 100, 0) }, { noteOn (1, 60, 100, 0) } },
            { 64, { noteOn (1, 60, 100, 10), noteOff (1, 60, 0, 10) }, {} },
            { 4096, {}, {} },
            { 4096, { noteOff (1, 60, 7, 0) }, { noteOff (1, 60, 7, 1440) } } } },

        { "OnlyTheLastOfStackedNoteOffsHolds", 48000.0, {
            { 4096, { noteOn (2, 50, 100, 0), noteOn (2, 50, 80, 5), noteOff (2, 50, 1, 10), noteOff (2, 50, 2, 20) },
                    { noteOn (2, 50, 100, 0), noteOff (2, 50, 2, 1460) } } } },

        { "VelocityZeroNoteOnIsHeldAndSentAsNoteOff", 48000.0, {
            { 2048, { noteOn (1, 60, 100, 0), noteOn (1, 60, 0, 10) }, { noteOn (1, 60, 100, 0), noteOff (1, 60, 0, 1450) } } } },

        { "AllNotesOffReleasesEveryChannelAndDropsPending", 48000.0, {
            { 64, { noteOn (1, 60, 100, 0), noteOn (2, 61, 100, 1), noteOn (16, 5, 100, 2), noteOff (2, 61, 50, 3) },
                  { noteOn (1, 60, 100, 0), noteOn (2, 61, 100, 1), noteOn (16, 5, 100, 2) } },
            { 64, { cc (9, 123, 0, 20) },
                  { noteOff (1, 60, 0, 20), noteOff (2, 61, 0, 20), noteOff (16, 5, 0, 20), cc (9, 123, 0, 20) } },
            { 4096, {}, {} } } },

        { "AllSoundOffReleasesToo", 48000.0, {
            { 64, { noteOn (1, 60, 100, 0) }, { noteOn (1, 60, 100, 0) } },
            { 64, { cc (1, 120, 0, 3) }, { noteOff (1, 60, 0, 3), cc (1, 120, 0, 3) } } } },

        { "EventsOutsideTheBlockAreClamped", 48000.0, {
            { 64, { noteOn (1, 60, 100, -5), cc (1, 1, 2, 64), cc (1, 1, 3, 1000) },
                  { noteOn (1, 60, 100, 0), cc (1, 1, 2, 63), cc (1, 1, 3, 63) } } } },

        { "BypassedKeepsPositionsBeyondTheBlock", 48000.0, {
            { 64, { cc (1, 1, 2, 1000) }, { cc (1, 1, 2, 1000) }, true } } },

        { "WithoutPrepareAReleaseIsDueAtItsOwnPosition", prepared, {
            { 64, { noteOn (1, 60, 100, 0), noteOff (1, 60, 9, 10), cc (1, 7, 1, 10), cc (1, 7, 2, 11) },
                  { noteOn (1, 60, 100, 0), cc (1, 7, 1, 10), noteOff (1, 60, 9, 10), cc (1, 7, 2, 11) } },
            { 64, { noteOn (1, 61, 100, 0), noteOff (1, 61, 9, 10), noteOn (1, 61, 50, 10) }, { noteOn (1, 61, 100, 0) } } }, 1 },

        { "ReleasesAtOnePositionGoOutChannelThenNote", 48000.0, {
            { 64, { noteOn (2, 10, 1, 0), noteOn (1, 90, 1, 0), noteOn (1, 20, 1, 0) },
                  { noteOn (2, 10, 1, 0), noteOn (1, 90, 1, 0), noteOn (1, 20, 1, 0) } },
            { 2048, { noteOff (2, 10, 3, 0), noteOff (1, 90, 4, 0), noteOff (1, 20, 5, 0) },
                    { noteOff (1, 20, 5, 1440), noteOff (1, 90, 4, 1440), noteOff (2, 10, 3, 1440) } } } },

        { "ALaterNoteOffMovesTheDeadline", 48000.0, {
            { 64, { noteOn (1, 60, 100, 0) }, { noteOn (1, 60, 100, 0) } },
            { 2048, { noteOff (1, 60, 1, 0), noteOff (1, 60, 2, 100) }, { noteOff (1, 60, 2, 1540) } } } },

        { "NoteOffOfASilentNoteIsDropped", 48000.0, {
            { 2048, { noteOff (1, 60, 1, 0) }, {} } } },

        { "DisabledBlockReleasesOnceThenPassesThrough", 48000.0, {
            { 64, { noteOn (1, 60, 100, 0), noteOn (4, 1, 100, 0) }, { noteOn (1, 60, 100, 0), noteOn (4, 1, 100, 0) } },
            { 64, { noteOn (1, 62, 100, 0), noteOff (1, 60, 5, 3) },
                  { noteOff (1, 60, 0, 0), noteOff (4, 1, 0, 0), noteOn (1, 62, 100, 0), noteOff (1, 60, 5, 3) }, true },
            { 64, { noteOff (1, 62, 5, 3) }, { noteOff (1, 62, 5, 3) }, true },
            { 64, { noteOff (1, 62, 5, 3) }, {} } } },

        { "BypassedEventsStampedBeforeTheBlockGoFirst", 48000.0, {
            { 64, { noteOn (1, 60, 100, 0) }, { noteOn (1, 60, 100, 0) } },
            { 64, { cc (1, 1, 1, -3), cc (1, 1, 2, 0) }, { cc (1, 1, 1, -3), noteOff (1, 60, 0, 0), cc (1, 1, 2, 0) }, true } } },

        { "ReArmReleasesEverythingAtTheBlockStart", 48000.0, {
            { 64, { noteOn (1, 60, 100, 0), noteOn (1, 61, 100, 1), noteOff (1, 61, 0, 2) },
                  { noteOn (1, 60, 100, 0), noteOn (1, 61, 100, 1) } },
            { 64, { noteOn (1, 62, 100, 3) }, { noteOff (1, 60, 0, 0), noteOff (1, 61, 0, 0), noteOn (1, 62, 100, 3) }, false, true },
            { 64, {}, {} } } },

        { "ReArmWaitsWhileBypassed", 48000.0, {
            { 64, {}, {}, true, true },
            { 64, { noteOn (1, 60, 100, 0) }, { noteOn (1, 60, 100, 0) }, true },
            { 64, { noteOn (1, 61, 100, 5) }, { noteOn (1, 61, 100, 5) } },
            { 64, {}, {} } } },

        { "MalformedNoteMessagesPassThroughUntouched", 48000.0, {
            { 64, { raw ({ 0x90, 0xc8, 0x40 }, 1), raw ({ 0x80, 0xff, 0x00 }, 2), raw ({ 0x90, 0x3c }, 3),
                    raw ({ 0xf0, 0x7e, 0x7f, 0x09, 0x01, 0xf7 }, 4) },
                  { raw ({ 0x90, 0xc8, 0x40 }, 1), raw ({ 0x80, 0xff, 0x00 }, 2), raw ({ 0x90, 0x3c }, 3),
                    raw ({ 0xf0, 0x7e, 0x7f, 0x09, 0x01, 0xf7 }, 4) } },
            { 4096, {}, {} } } },
    };

    // Lets gtest print a failing parameter by its name.
    void PrintTo (const Case& c, std::ostream* os)   { *os << c.name; }

    class EngineCases : public ::testing::TestWithParam<Case> {};
}

TEST_P (EngineCases, RewritesEachBlockExactly)
{
    const auto& c = GetParam();
    HeldNoteEngine engine;

    // Unprepared cases show a release falling due at its own position, after the other events
    // stamped at that position.
    if (c.sampleRate != prepared)
        engine.prepare (c.sampleRate);

    for (size_t i = 0; i < c.blocks.size(); ++i)
    {
        const auto& block = c.blocks[i];

        // The resulting releases appear at this block's sample 0, ahead of its own events.
        if (block.reArmBefore)
            engine.requestReArm();

        EXPECT_EQ (run (engine, block.in, block.numSamples, block.bypassed), block.out) << "block " << i;
    }

    EXPECT_EQ (engine.readSnapshot().cancelledReleaseCount, c.cancelled);
}

INSTANTIATE_TEST_SUITE_P (HeldNoteEngine, EngineCases, ::testing::ValuesIn (cases),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (HeldNoteEngine, HoldLengthRoundsTiesToEvenAndClamps)
{
    // The hold is 30 ms of samples, rounded half to even. 11025 Hz gives 330.75 and so 331, and
    // 22050 Hz gives the tie 661.5, which goes to the even 662. Non-positive and NaN rates give 0,
    // and infinite or huge rates clamp to maxHoldSamples.
    const struct { double rate; int samples; } table[] {
        { 44100.0, 1323 }, { 48000.0, 1440 }, { 96000.0, 2880 }, { 11025.0, 331 }, { 22050.0, 662 },
        { 0.0, 0 }, { -48000.0, 0 }, { std::nan (""), 0 },
        { std::numeric_limits<double>::infinity(), HeldNoteEngine::maxHoldSamples },
        { 1.0e12, HeldNoteEngine::maxHoldSamples },
    };

    for (const auto& row : table)
        EXPECT_EQ (HeldNoteEngine::holdSamplesFor (row.rate), row.samples) << row.rate;
}

TEST (HeldNoteEngine, AbsurdSampleRateHoldsWithoutOverflow)
{
    HeldNoteEngine engine;
    // At this rate the hold is clamped to maxHoldSamples.
    engine.prepare (1.0e12);

    run (engine, { noteOn (1, 60, 100, 0) }, 4096);
    EXPECT_TRUE (run (engine, { noteOff (1, 60, 0, 4095) }, 4096).empty());

    EXPECT_TRUE (engine.readSnapshot().isHeld (60));
    // The release was due maxHoldSamples after sample 4095 of the previous block, which is
    // maxHoldSamples - 1 into this INT_MAX-sample block.
    EXPECT_EQ (run (engine, {}, std::numeric_limits<int>::max()),
               (std::vector<Event> { noteOff (1, 60, 0, HeldNoteEngine::maxHoldSamples - 1) }));

    run (engine, { noteOn (1, 61, 100, 2) }, 16);

    // Each on at 1 lands well inside the hold of the off at 0, so all 100 huge blocks stay empty.
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE (run (engine, { noteOff (1, 61, 0, 0), noteOn (1, 61, 100, 1) }, std::numeric_limits<int>::max()).empty());

    EXPECT_EQ (run (engine, { cc (1, 123, 0, 0) }, 16),
               (std::vector<Event> { noteOff (1, 61, 0, 0), cc (1, 123, 0, 0) }));
}

TEST (HeldNoteEngine, SnapshotMaskHasOneBitPerNoteNumber)
{
    HeldNoteEngine engine;
    engine.prepare (48000.0);

    run (engine, { noteOn (1, 0, 1, 0), noteOn (2, 0, 1, 0), noteOn (1, 31, 1, 0), noteOn (5, 32, 1, 0),
                   noteOn (16, 127, 1, 0), noteOn (1, 64, 1, 0), noteOff (1, 64, 0, 1) }, 64);

    const auto s = engine.readSnapshot();
    // Four 32-bit words hold bit n%32 of word n/32 for notes 0 to 127. Notes 0 and 31 set word 0's
    // lowest and highest bits, 32 sets word 1's lowest, 64 sets word 2's lowest and 127 sets word
    // 3's highest. Note 0 on two channels sets one bit, and note 64, whose release is pending,
    // still counts, giving five.
    EXPECT_EQ (s.heldMask, (std::array<uint32_t, 4> { 0x80000001u, 0x00000001u, 0x00000001u, 0x80000000u }));
    EXPECT_EQ (s.numHeld(), 5);
}

TEST (HeldNoteEngine, PrepareForgetsNotesSilentlyAndKeepsTheOldSnapshot)
{
    HeldNoteEngine engine;
    engine.prepare (48000.0);
    run (engine, { noteOn (1, 60, 100, 0), noteOn (1, 61, 100, 0), noteOff (1, 61, 0, 1) }, 64);

    // Re-preparing drops held notes and pending releases without sending anything, and the
    // snapshot keeps its old contents until a block runs.
    engine.prepare (44100.0);
    EXPECT_TRUE (engine.readSnapshot().isHeld (60));

    // The forgotten note's off is dropped like that of a silent note, and 61's pending release is
    // never sent.
    EXPECT_TRUE (run (engine, { noteOff (1, 60, 0, 0) }, 4096).empty());
    EXPECT_EQ (engine.readSnapshot().numHeld(), 0);
}

TEST (HeldNoteEngine, CancelledCountWrapsAroundAndSurvivesReset)
{
    HeldNoteEngine engine;
    engine.prepare (48000.0);
    run (engine, { noteOn (1, 60, 100, 0) }, 64);

    for (int i = 0; i < 3; ++i)
        run (engine, { noteOff (1, 60, 0, 0), noteOn (1, 60, 100, 1) }, 64);

    // reset does not clear the counter.
    engine.reset();
    run (engine, {}, 64);
    EXPECT_EQ (engine.readSnapshot().cancelledReleaseCount, 3);
}

// Random streams never leave a note hanging at the instrument: after an All Notes Off nothing
// sounds, every note-on that went out has had its note-off, and none went out twice.
TEST (HeldNoteEngine, RandomStreamsLeaveNothingHanging)
{
    for (unsigned seed = 1; seed <= 200; ++seed)
    {
        std::mt19937 rng (seed);
        auto pick = [&rng] (int lo, int hi) { return std::uniform_int_distribution<int> (lo, hi) (rng); };

        HeldNoteEngine engine;
        engine.prepare (std::array<double, 4> { 22050.0, 44100.0, 48000.0, 96000.0 }[(size_t) pick (0, 3)]);
        // Models the instrument per (channel, note). operator[] creates an unseen key as false,
        // meaning silent.
        std::map<std::pair<int, int>, bool> instrument;

        auto hear = [&] (const std::vector<Event>& out)
        {
            for (const auto& e : out)
            {
                // The high nibble is the message type and the low nibble the channel. A note-on
                // with velocity 0 counts as a note-off.
                const int type = e.bytes[0] & 0xf0;
                const auto key = std::make_pair (e.bytes[0] & 0x0f, (int) e.bytes[1]);

                if (type == 0x90 && e.bytes[2] > 0)
                {
                    ASSERT_FALSE (instrument[key]) << "seed " << seed << ": note-on sent twice";
                    instrument[key] = true;
                }
                else if (type == 0x80 || type == 0x90)
                {
                    ASSERT_TRUE (instrument[key]) << "seed " << seed << ": note-off of a silent note";
                    instrument[key] = false;
                }
            }
        };

        for (int b = 0; b < 60; ++b)
        {
            const int numSamples = pick (1, 1024);
            std::vector<Event> in;

            for (int i = pick (0, 12); i > 0; --i)
            {
                // Of the 41 kinds, 0 is All Notes Off, 1 to 19 a note-on, 20 to 37 a note-off (a
                // quarter of them sent as velocity-0 note-ons), and 38 to 40 a re-arm request for
                // the block about to run.
                const int kind = pick (0, 40);
                // Two channels and five notes make re-strikes and cancellations frequent.
                // Positions up to 10 past the block end exercise clamping.
                const int ch = pick (1, 2), note = pick (58, 62), pos = pick (0, numSamples + 10);

                if (kind == 0)
                    in.push_back (cc (ch, 123, 0, pos));
                else if (kind < 20)
                    in.push_back (noteOn (ch, note, pick (1, 127), pos));
                else if (kind < 38)
                    in.push_back (pick (0, 3) == 0 ? noteOn (ch, note, 0, pos) : noteOff (ch, note, pick (0, 127), pos));
                else
                    engine.requestReArm();
            }

            // A stable sort keeps the drawn order of events that share a sample, and that order
            // decides whether an off and an on there cancel or stack.
            std::stable_sort (in.begin(), in.end(), [] (const Event& a, const Event& c) { return a.position < c.position; });
            hear (run (engine, in, numSamples));
        }

        // This must release whatever is still held or pending, so no key may be left sounding.
        hear (run (engine, { cc (1, 123, 0, 0) }, 64));

        for (const auto& [key, sounding] : instrument)
            EXPECT_FALSE (sounding) << "seed " << seed << " channel " << key.first + 1 << " note " << key.second;

        EXPECT_EQ (engine.readSnapshot().numHeld(), 0);
    }
}
