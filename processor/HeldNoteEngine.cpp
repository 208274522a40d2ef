/*
 * Holds back each note-off and drops it when the same channel and note is struck again before its
 * deadline, so a quick re-strike keeps one note sounding. For each block, process walks the host's
 * MIDI in order. Before each event it flushes the releases that fall due, then it classifies the
 * event and updates per-note counts, deadlines and bit sets. The result goes into a reused buffer
 * that is swapped with the host's. The bit sets let the flush and release-all scans visit only
 * sounding or pending notes, and after each block the held notes and cancel count are published in
 * atomics for the editor.
 */
#include "HeldNoteEngine.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
    // Room for a dense block of MIDI before the output buffer has to grow.
    constexpr size_t initialOutputBytes = 8192;

    enum class Kind { noteOn, noteOff, releasesAll, other };

    // JUCE's message tests, read straight from the bytes so that nothing is copied. A note
    // message that is too short or names a note above 127 is passed through like any other.
    Kind classify (const juce::MidiMessageMetadata& m) noexcept
    {
        // The high nibble is the message type; the low nibble is the channel, which the caller
        // reads.
        const auto type = m.data[0] & 0xf0;

        if (type == 0x90 || type == 0x80)
        {
            if (m.numBytes < 3 || m.data[1] > 127)
                return Kind::other;

            // A note-on with velocity 0 counts as a note-off, as MIDI defines it.
            return (type == 0x90 && m.data[2] != 0) ? Kind::noteOn : Kind::noteOff;
        }

        // Controller 123 (All Notes Off) and 120 (All Sound Off) release every sounding note; the
        // controller message itself is still passed on.
        if (type == 0xb0 && m.numBytes >= 2 && (m.data[1] == 123 || m.data[1] == 120))
            return Kind::releasesAll;

        return Kind::other;
    }

    // Index of the lowest set bit; callers only pass a non-zero word, for which the builtin is
    // defined.
    int lowestBit (uint64_t bits) noexcept
    {
        return __builtin_ctzll (bits);
    }
}

// Counts distinct notes held on any channel, since the mask already merges the channels.
int HeldNoteSnapshot::numHeld() const noexcept
{
    int n = 0;

    for (auto word : heldMask)
        n += juce::countNumberOfBits (word);

    return n;
}

HeldNoteEngine::HeldNoteEngine()
{
    // Reserving space here and in prepare keeps the MIDI appends of typical blocks from
    // allocating.
    output.ensureSize (initialOutputBytes);
    reset();
}

int HeldNoteEngine::holdSamplesFor (double rate) noexcept
{
    // Written as a negated comparison so that NaN also gives 0.
    if (! (rate > 0.0))
        return 0;

    // For example 48000 gives 1440.0 and 44100 gives 1323.0; very large or infinite rates stop at
    // maxHoldSamples.
    const double product = rate * 0.03;

    if (! (product < (double) maxHoldSamples))
        return maxHoldSamples;

    // Nearest integer, ties to even, whatever the FPU rounding mode is.
    const double floor = std::floor (product);
    const double fraction = product - floor;
    auto result = (int) floor;

    // Ties: a rate of 50 gives 1.5, rounded up to 2, while 150 gives 4.5, kept at 4.
    if (fraction > 0.5 || (fraction == 0.5 && (result & 1) != 0))
        ++result;

    return result;
}

void HeldNoteEngine::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    holdSamples = holdSamplesFor (sampleRate);
    output.ensureSize (initialOutputBytes);
    reset();
}

void HeldNoteEngine::reset() noexcept
{
    // Forgets every held note without emitting note-offs; the cancel count and any pending re-arm
    // request survive.
    std::fill (&activeNoteOns[0][0], &activeNoteOns[0][0] + numChannels * numNotes, 0);
    std::fill (&releases[0][0], &releases[0][0] + numChannels * numNotes, PendingRelease {});
    soundingBits = {};
    pendingBits = {};
    pendingCount = 0;
    earliestDue = noneDue;
    blockStart = 0;
    maskDirty = true;
}

void HeldNoteEngine::requestReArm() noexcept
{
    // Release ordering pairs with the acquire exchange that process performs on the audio thread.
    reArmRequested.store (true, std::memory_order_release);
}

HeldNoteSnapshot HeldNoteEngine::readSnapshot() const noexcept
{
    HeldNoteSnapshot s;

    for (size_t i = 0; i < s.heldMask.size(); ++i)
        s.heldMask[i] = publishedHeldMask[i].load (std::memory_order_relaxed);

    s.cancelledReleaseCount = publishedCancelledCount.load (std::memory_order_relaxed);
    return s;
}

void HeldNoteEngine::process (juce::MidiBuffer& midi, int numSamples) noexcept
{
    // A negative size is treated as an empty block.
    numSamples = std::max (numSamples, 0);
    startOutput();

    // The exchange clears the request in the same step that reads it, so one request releases the
    // notes once.
    if (reArmRequested.exchange (false, std::memory_order_acq_rel))
        releaseAll (0);

    const int lastPosition = std::max (numSamples - 1, 0);

    for (const auto m : midi)
    {
        // Events outside the block are pinned to its first or last sample, so every emitted
        // position stays inside it.
        const int position = juce::jlimit (0, lastPosition, m.samplePosition);
        // Releases due before this event go out first, keeping the output in time order. A release
        // due exactly here is not flushed yet, so a note-on at this position still cancels it:
        // with blockStart 1000, an off at 10 and a hold of 1440, the deadline is 2450, and a
        // strike at absolute 2450 keeps the note.
        flushDueReleases (position);

        switch (classify (m))
        {
            case Kind::noteOn:
                noteOn (m, m.data[0] & 0x0f, m.data[1], position);
                break;

            case Kind::noteOff:
                noteOff (m.data[0] & 0x0f, m.data[1], m.data[2], position);
                break;

            case Kind::releasesAll:
                releaseAll (position);
                emit (m.data, m.numBytes, position);
                break;

            case Kind::other:
                emit (m.data, m.numBytes, position);
                break;
        }
    }

    // Flushes everything due within the block; later deadlines carry over to the next block.
    flushDueReleases (numSamples);

    // Carry: deadlines are absolute on the block clock, so moving the clock moves them all.
    blockStart += numSamples;

    // The swap hands the rewritten events to the host and keeps the host's buffer as the next
    // block's storage, which startOutput clears.
    midi.swapWith (output);
    publishSnapshot();
}

void HeldNoteEngine::processBypassed (juce::MidiBuffer& midi) noexcept
{
    bool anySounding = false;

    // Pending notes are always also sounding, so the sounding bits alone tell whether anything
    // needs releasing.
    for (const auto& bits : soundingBits)
        anySounding = anySounding || (bits[0] | bits[1]) != 0;

    // With nothing to release the output is the input as it stands.
    if (anySounding)
    {
        // Note-offs go at sample 0, ahead of the input events; releaseAll discards every pending
        // deadline.
        startOutput();
        releaseAll (0);

        for (const auto m : midi)
            emit (m.data, m.numBytes, m.samplePosition);

        midi.swapWith (output);
    }

    publishSnapshot();
}

void HeldNoteEngine::noteOn (const juce::MidiMessageMetadata& m, int ch, int note, int position) noexcept
{
    auto& count = activeNoteOns[ch][note];

    // Saturates instead of overflowing on a flood of note-ons.
    if (count < std::numeric_limits<int32_t>::max())
        ++count;

    // The note-on is counted but not emitted, because the note never stopped for the receiver.
    if (isPending (ch, note))
    {
        // The re-strike: the held release is cancelled and the note sounds on.
        clearBit (pendingBits[(size_t) ch], note);
        --pendingCount;
        cancelledReleaseCount = (int32_t) ((uint32_t) cancelledReleaseCount + 1u);
        return;
    }

    // A duplicate note-on for a note already sounding is swallowed but counted, so it needs its
    // own note-off.
    if (isSounding (ch, note))
        return;

    setBit (soundingBits[(size_t) ch], note);
    maskDirty = true;
    emit (m.data, m.numBytes, position);
}

void HeldNoteEngine::noteOff (int ch, int note, uint8_t velocity, int position) noexcept
{
    auto& count = activeNoteOns[ch][note];

    // With two note-ons open, the first note-off only drops the count to 1. A note-off with no
    // open note-on still reaches the checks below, so a second off while a release is pending
    // moves the deadline to the newer off.
    if (count > 0 && --count > 0)
        return;

    if (! isSounding (ch, note))
        return;

    if (! isPending (ch, note))
    {
        setBit (pendingBits[(size_t) ch], note);
        ++pendingCount;
    }

    auto& release = releases[ch][note];
    // The deadline is on the absolute block clock, so it stays valid across blocks.
    release.dueAt = blockStart + position + holdSamples;
    release.velocity = velocity;
    // earliestDue only moves earlier here. When a deadline is pushed later, earliestDue can be too
    // early; that only costs an extra scan, and flushDueReleases recomputes it.
    earliestDue = std::min (earliestDue, release.dueAt);
}

void HeldNoteEngine::silence (int ch, int note) noexcept
{
    activeNoteOns[ch][note] = 0;
    clearBit (soundingBits[(size_t) ch], note);
    clearBit (pendingBits[(size_t) ch], note);
    maskDirty = true;
}

void HeldNoteEngine::releaseAll (int position) noexcept
{
    for (int ch = 0; ch < numChannels; ++ch)
    {
        for (size_t word = 0; word < 2; ++word)
        {
            // Walks a copy of each word, clearing its lowest set bit at each step, so notes come
            // out channel by channel in ascending note order.
            for (auto bits = soundingBits[(size_t) ch][word]; bits != 0; bits &= bits - 1)
            {
                const int note = (int) word * 64 + lowestBit (bits);
                emitNoteOff (ch, note, 0, position);
                activeNoteOns[ch][note] = 0;
            }
        }
    }

    // Only sounding notes can have open note-ons or pending releases, so this is a full reset.
    soundingBits = {};
    pendingBits = {};
    pendingCount = 0;
    earliestDue = noneDue;
    maskDirty = true;

    publishSnapshot();
}

void HeldNoteEngine::flushDueReleases (int limit) noexcept
{
    const int64_t limitAt = blockStart + limit;

    // Quick exit for most calls: nothing is pending, or nothing is due before the limit.
    if (pendingCount == 0 || earliestDue >= limitAt)
        return;

    int64_t nextDue = noneDue;

    for (int ch = 0; ch < numChannels; ++ch)
    {
        for (size_t word = 0; word < 2; ++word)
        {
            // The loop walks a copy of the word, so silence clearing pending bits does not disturb
            // it.
            for (auto bits = pendingBits[(size_t) ch][word]; bits != 0; bits &= bits - 1)
            {
                const int note = (int) word * 64 + lowestBit (bits);
                const auto& release = releases[ch][note];

                if (release.dueAt < limitAt)
                {
                    // Converts back to a block position: dueAt 2450 with blockStart 2048 gives
                    // 402, and the max with 0 keeps it non-negative. Scan order is not time order,
                    // so emit may have to insert this note-off before events already written.
                    const auto position = (int) std::max<int64_t> (release.dueAt - blockStart, 0);
                    emitNoteOff (ch, note, release.velocity, position);
                    silence (ch, note);
                    --pendingCount;
                }
                else
                {
                    nextDue = std::min (nextDue, release.dueAt);
                }
            }
        }
    }

    // Recomputed from the notes still pending, or noneDue when all were flushed.
    earliestDue = nextDue;
}

void HeldNoteEngine::publishSnapshot() noexcept
{
    // The merged mask is rebuilt only after the sounding bits changed; the stores below run on
    // every call.
    if (maskDirty)
    {
        uint64_t low = 0, high = 0;

        for (const auto& bits : soundingBits)
        {
            low |= bits[0];
            high |= bits[1];
        }

        // Splits the two 64-bit words into four 32-bit ones, so note n lands in word n / 32 at bit
        // n % 32, as HeldNoteSnapshot reads it.
        heldMask = { (uint32_t) low, (uint32_t) (low >> 32), (uint32_t) high, (uint32_t) (high >> 32) };
        maskDirty = false;
    }

    // Each word is stored on its own, with no ordering between the words.
    for (size_t i = 0; i < heldMask.size(); ++i)
        publishedHeldMask[i].store (heldMask[i], std::memory_order_relaxed);

    publishedCancelledCount.store (cancelledReleaseCount, std::memory_order_relaxed);
}

void HeldNoteEngine::startOutput() noexcept
{
    output.clear();
    // The lowest int makes the first event of a block always take the append path.
    outputEnd = std::numeric_limits<int>::min();
}

void HeldNoteEngine::emit (const juce::uint8* bytes, int numBytes, int position) noexcept
{
    // juce::MidiBuffer::addEvent searches from the start for the insertion point. Events almost
    // always arrive in order, so append those directly in the buffer's own layout; the result
    // is the same buffer.
    if (position < outputEnd)
    {
        output.addEvent (bytes, numBytes, position);
        return;
    }

    // Appends in MidiBuffer's own layout: a 32-bit sample position, a 16-bit size, then the bytes.
    // An event at the same position as the last one goes after it.
    auto& data = output.data;
    const auto offset = data.size();
    data.resize (offset + (int) (sizeof (int32_t) + sizeof (uint16_t)) + numBytes);

    auto* d = data.begin() + offset;
    juce::writeUnaligned<int32_t> (d, position);
    juce::writeUnaligned<uint16_t> (d + sizeof (int32_t), (uint16_t) numBytes);
    std::memcpy (d + sizeof (int32_t) + sizeof (uint16_t), bytes, (size_t) numBytes);
    // Only appends advance outputEnd; an event inserted earlier leaves it unchanged.
    outputEnd = position;
}

void HeldNoteEngine::emitNoteOff (int ch, int note, uint8_t velocity, int position) noexcept
{
    // The bytes of juce::MidiMessage::noteOff (ch + 1, note, velocity).
    const juce::uint8 bytes[] { (juce::uint8) (0x80 | ch), (juce::uint8) note, (juce::uint8) std::min<int> (velocity, 127) };
    // Velocity is clamped to 127, and the status byte 0x80 | ch covers channels 0 to 15.
    emit (bytes, 3, position);
}
