/*
 * Represents MIDI events for tests as a sample position plus exact bytes. Builders cover note and
 * controller messages, and conversions go to and from juce::MidiBuffer, so a buffer's contents can
 * be compared with == and printed when an assertion fails.
 */
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <ostream>
#include <vector>

namespace testing_midi
{
    /** One MIDI event as the tests compare them: position and exact bytes. */
    struct Event
    {
        int position = 0;
        std::vector<juce::uint8> bytes;

        bool operator== (const Event& o) const   { return position == o.position && bytes == o.bytes; }
    };

    inline std::ostream& operator<< (std::ostream& os, const Event& e)
    {
        os << "@" << e.position << " [";
        for (size_t i = 0; i < e.bytes.size(); ++i)
            os << (i ? " " : "") << juce::String::toHexString ((int) e.bytes[i]).paddedLeft ('0', 2);
        return os << "]";
    }

    /* Channels count from 1: ch 1 gives status 0x90 and ch 16 gives 0x9f. Nothing checks the
       ranges; every value is cast to a byte. */
    inline Event noteOn (int ch, int note, int vel, int pos)    { return { pos, { (juce::uint8) (0x90 + ch - 1), (juce::uint8) note, (juce::uint8) vel } }; }
    inline Event noteOff (int ch, int note, int vel, int pos)   { return { pos, { (juce::uint8) (0x80 + ch - 1), (juce::uint8) note, (juce::uint8) vel } }; }
    inline Event cc (int ch, int number, int value, int pos)    { return { pos, { (juce::uint8) (0xb0 + ch - 1), (juce::uint8) number, (juce::uint8) value } }; }
    inline Event raw (std::vector<juce::uint8> bytes, int pos)  { return { pos, std::move (bytes) }; }

    inline juce::MidiBuffer toBuffer (const std::vector<Event>& events)
    {
        juce::MidiBuffer b;
        /* MidiBuffer keeps its events sorted by position, so a round trip through toEvents can
           reorder events that were given out of order. */
        for (const auto& e : events)
            b.addEvent (e.bytes.data(), (int) e.bytes.size(), e.position);
        return b;
    }

    inline std::vector<Event> toEvents (const juce::MidiBuffer& b)
    {
        std::vector<Event> events;
        for (const auto m : b)
            events.push_back ({ m.samplePosition, std::vector<juce::uint8> (m.data, m.data + m.numBytes) });
        return events;
    }
}
