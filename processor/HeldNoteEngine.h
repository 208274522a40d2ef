#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <limits>

/** What the editor sees of the held notes: bit (note % 32) of word (note / 32) is set while
    that note sounds on any channel; the count of releases cancelled by a re-strike never resets. */
struct HeldNoteSnapshot
{
    std::array<uint32_t, 4> heldMask {};
    int32_t cancelledReleaseCount = 0;

    bool isHeld (int note) const noexcept
    {
        return note >= 0 && note < 128 && ((heldMask[(size_t) (note >> 5)] >> (note & 31)) & 1u) != 0;
    }

    int numHeld() const noexcept;
};

/** Rewrites each block's MIDI so that a note release is held back for 30 ms and dropped when the
    same channel and note is struck again inside that window (the deadline included).

    Runs on the audio thread: fixed tables, no allocation in steady state, no locks. The pending
    releases and sounding notes are also kept as per-channel bit sets so that a block costs
    nothing per idle note, while the output keeps the order of a full channel-then-note scan. */
class HeldNoteEngine
{
public:
    static constexpr int numChannels = 16;
    static constexpr int numNotes = 128;

    /** Longest hold we accept, whatever the sample rate claims. */
    static constexpr int maxHoldSamples = 1 << 30;

    HeldNoteEngine();

    void prepare (double newSampleRate);
    void reset() noexcept;

    void process (juce::MidiBuffer& midi, int numSamples) noexcept;
    void processBypassed (juce::MidiBuffer& midi) noexcept;

    /** Any thread: the next block processed with the engine on starts by releasing every note. */
    void requestReArm() noexcept;

    /** Message thread: the last published snapshot, read word by word without a lock. */
    HeldNoteSnapshot readSnapshot() const noexcept;

    /** 0.03 s in samples, ties to even; 0 for a rate that is not above 0. */
    static int holdSamplesFor (double sampleRate) noexcept;

private:
    using ChannelBits = std::array<uint64_t, 2>;
    static constexpr int64_t noneDue = std::numeric_limits<int64_t>::max();

    struct PendingRelease
    {
        int64_t dueAt = 0;   // absolute sample, on the engine's block clock
        uint8_t velocity = 0;
    };

    bool isSounding (int ch, int note) const noexcept   { return testBit (soundingBits[(size_t) ch], note); }
    bool isPending (int ch, int note) const noexcept    { return testBit (pendingBits[(size_t) ch], note); }

    static bool testBit (const ChannelBits& b, int n) noexcept { return ((b[(size_t) (n >> 6)] >> (n & 63)) & 1u) != 0; }
    static void setBit (ChannelBits& b, int n) noexcept        { b[(size_t) (n >> 6)] |= (uint64_t { 1 } << (n & 63)); }
    static void clearBit (ChannelBits& b, int n) noexcept      { b[(size_t) (n >> 6)] &= ~(uint64_t { 1 } << (n & 63)); }

    void noteOn (const juce::MidiMessageMetadata& m, int ch, int note, int position) noexcept;
    void noteOff (int ch, int note, uint8_t velocity, int position) noexcept;
    void silence (int ch, int note) noexcept;

    void releaseAll (int position) noexcept;
    void flushDueReleases (int limit) noexcept;
    void publishSnapshot() noexcept;

    void startOutput() noexcept;
    void emit (const juce::uint8* bytes, int numBytes, int position) noexcept;
    void emitNoteOff (int ch, int note, uint8_t velocity, int position) noexcept;

    double sampleRate = 0.0;
    int holdSamples = 0;

    int32_t activeNoteOns[numChannels][numNotes] {};
    PendingRelease releases[numChannels][numNotes] {};
    std::array<ChannelBits, numChannels> soundingBits {};
    std::array<ChannelBits, numChannels> pendingBits {};
    int pendingCount = 0;
    int64_t earliestDue = noneDue;   // never later than the earliest pending deadline
    int64_t blockStart = 0;    // block clock: samples processed since the last reset
    bool maskDirty = true;
    std::array<uint32_t, 4> heldMask {};

    std::atomic<bool> reArmRequested { false };
    int32_t cancelledReleaseCount = 0;

    std::array<std::atomic<uint32_t>, 4> publishedHeldMask {};
    std::atomic<int32_t> publishedCancelledCount { 0 };

    juce::MidiBuffer output;   // reused every block; swapped with the host's buffer
    int outputEnd = 0;         // position of the last event in output

    JUCE_DECLARE_NON_COPYABLE (HeldNoteEngine)
};
