// The held-note engine on arbitrary MIDI byte streams, block sizes and sample rates, checked
// against what the instrument behind it hears: no note-on for a note that already sounds,
// nothing sounding when All Notes Off or All Sound Off arrives, every event inside its block
// in order, and nothing left sounding after a re-arm.
#include "processor/HeldNoteEngine.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace
{
    // The instrument's view: a note is a whole three-byte message naming a note up to 127.
    struct Instrument
    {
        std::array<std::array<bool, 128>, 16> sounding {};

        bool anySounding() const
        {
            for (const auto& channel : sounding)
                for (bool s : channel)
                    if (s)
                        return true;

            return false;
        }

        void hear (const juce::MidiMessageMetadata& m)
        {
            const int type = m.data[0] & 0xf0;
            const int channel = m.data[0] & 0x0f;

            if ((type == 0x90 || type == 0x80) && m.numBytes >= 3 && m.data[1] <= 127)
            {
                auto& note = sounding[(size_t) channel][m.data[1]];

                if (type == 0x90 && m.data[2] != 0)
                {
                    if (note)
                        std::abort();   // a second note-on of a sounding note

                    note = true;
                }
                else
                {
                    note = false;
                }
            }
            else if (type == 0xb0 && m.numBytes >= 2 && (m.data[1] == 123 || m.data[1] == 120))
            {
                if (anySounding())
                    std::abort();       // something still sounds at All Notes Off
            }
        }
    };

    void checkBlock (const juce::MidiBuffer& out, int numSamples, Instrument& instrument)
    {
        const int last = std::max (numSamples - 1, 0);
        int previous = 0;

        for (const auto m : out)
        {
            if (m.samplePosition < previous || m.samplePosition > last)
                std::abort();

            previous = m.samplePosition;
            instrument.hear (m);
        }
    }

    constexpr double rates[] { 0.0, -48000.0, 1.0, 8000.0, 22050.0, 44100.0, 48000.0, 96000.0, 192000.0, 1.0e9, 1.0e300,
                               std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN() };
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    FuzzedDataProvider input (data, size);

    static HeldNoteEngine engine;   // large; built once and prepared afresh for every input
    engine.prepare (rates[input.ConsumeIntegralInRange<size_t> (0, std::size (rates) - 1)]);
    engine.requestReArm();

    Instrument instrument;
    juce::MidiBuffer midi;

    while (input.remaining_bytes() > 0)
    {
        const int numSamples = input.ConsumeIntegralInRange (0, 4096);
        const int numEvents = input.ConsumeIntegralInRange (0, 24);
        midi.clear();

        for (int i = 0; i < numEvents && input.remaining_bytes() > 0; ++i)
        {
            const int position = input.ConsumeIntegralInRange (-8, numSamples + 8);
            const auto bytes = input.ConsumeBytes<uint8_t> (input.ConsumeIntegralInRange (1, 4));

            if (! bytes.empty())
                midi.addEvent (bytes.data(), (int) bytes.size(), position);
        }

        if (input.ConsumeIntegralInRange (0, 15) == 0)
            engine.requestReArm();

        engine.process (midi, numSamples);
        checkBlock (midi, numSamples, instrument);
    }

    // A re-arm releases everything that sounds.
    midi.clear();
    engine.requestReArm();
    engine.process (midi, 64);
    checkBlock (midi, 64, instrument);

    if (instrument.anySounding())
        std::abort();

    return 0;
}
