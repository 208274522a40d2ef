// The engine beside a plain pass-through that copies the same block event by event into a
// reused buffer, as any MIDI effect must. Run by hand: build/tests/bench/SostraBenchmarks
#include "processor/HeldNoteEngine.h"

#include <benchmark/benchmark.h>

namespace
{
    // Samples per block. mixedBlock spreads its events across it, and every engine call outside
    // BM_Engine_Idle64Pending processes a block of this length.
    constexpr int blockSize = 512;

    juce::MidiBuffer mixedBlock (int numEvents)
    {
        // Loop-restart traffic: note-offs re-struck a few samples later, with controllers between.
        juce::MidiBuffer b;
        // The gap between events is 512 / 16 = 32 samples or 512 / 128 = 4. The last group's pitch
        // wheel lands at 480 or 508, inside the block.
        const int step = blockSize / numEvents;

        // Four events per pass, so a multiple of 4 gives exactly numEvents events. 16 gives 4
        // groups, and 128 gives 32 groups on notes 40 to 71 over channels 1 to 4.
        for (int i = 0; i < numEvents; i += 4)
        {
            const int note = 40 + (i / 4) % 64, ch = 1 + (i / 4) % 4, pos = i * step;
            b.addEvent (juce::MidiMessage::noteOff (ch, note, (juce::uint8) 64), pos);
            b.addEvent (juce::MidiMessage::controllerEvent (ch, 1, i % 128), pos + step);
            b.addEvent (juce::MidiMessage::noteOn (ch, note, (juce::uint8) 100), pos + 2 * step);
            b.addEvent (juce::MidiMessage::pitchWheel (ch, 8192 + i), pos + 3 * step);
        }

        return b;
    }

    // Note-ons for notes 0 to notesPerChannel - 1 on channels 1 to channels, all at sample 0. They
    // go through the engine as one block, so it has seen them before the timed loop starts.
    void soundEveryNote (HeldNoteEngine& engine, int channels, int notesPerChannel)
    {
        juce::MidiBuffer on;
        for (int ch = 1; ch <= channels; ++ch)
            for (int n = 0; n < notesPerChannel; ++n)
                on.addEvent (juce::MidiMessage::noteOn (ch, n, (juce::uint8) 100), 0);
        engine.process (on, blockSize);
    }

    // The baseline is the least a MIDI effect does per block: copy every event into a second
    // buffer and swap it back in.
    struct PassThrough
    {
        juce::MidiBuffer out;

        // Reserved once, so addEvent never grows the buffer inside the timed loop.
        PassThrough()   { out.ensureSize (65536); }

        void process (juce::MidiBuffer& midi)
        {
            out.clear();
            for (const auto m : midi)
                out.addEvent (m.data, m.numBytes, m.samplePosition);
            // After the swap the result sits in midi and out holds the old storage, which the next
            // call clears and reuses.
            midi.swapWith (out);
        }
    };

    void runPassThrough (benchmark::State& state, const juce::MidiBuffer& block)
    {
        PassThrough p;
        juce::MidiBuffer midi;
        midi.ensureSize (65536);

        for (auto _ : state)
        {
            // clearQuick keeps the reserved storage and addArray copies block's raw event bytes,
            // so every iteration starts from the same input without allocating.
            midi.data.clearQuick();
            midi.data.addArray (block.data);
            p.process (midi);
            // Keeps the compiler from dropping work whose result is never read.
            benchmark::DoNotOptimize (midi.data.begin());
        }
    }

    void runEngine (benchmark::State& state, HeldNoteEngine& engine, const juce::MidiBuffer& block)
    {
        juce::MidiBuffer midi;
        midi.ensureSize (65536);

        for (auto _ : state)
        {
            midi.data.clearQuick();
            midi.data.addArray (block.data);
            engine.process (midi, blockSize);
            benchmark::DoNotOptimize (midi.data.begin());
        }
    }

    void BM_PassThrough_Idle (benchmark::State& state)   { runPassThrough (state, {}); }

    void BM_Engine_Idle (benchmark::State& state)
    {
        HeldNoteEngine engine;
        engine.prepare (48000.0);
        runEngine (state, engine, {});
    }

    void BM_Engine_Idle64Pending (benchmark::State& state)
    {
        // The longest hold, so that the 64 releases stay pending for the whole run.
        HeldNoteEngine engine;
        engine.prepare (1.0e12);
        soundEveryNote (engine, 1, 64);

        juce::MidiBuffer off;
        for (int n = 0; n < 64; ++n)
            off.addEvent (juce::MidiMessage::noteOff (1, n), 0);
        // A one-sample block hands the note-offs over while the engine's clock has barely moved.
        // The timed loop also steps one sample at a time.
        engine.process (off, 1);

        juce::MidiBuffer midi;
        for (auto _ : state)
        {
            engine.process (midi, 1);
            benchmark::DoNotOptimize (midi.data.begin());
        }

        // If the held count fell below 64, the run measured a different case, so its figure is
        // marked as an error.
        if (engine.readSnapshot().numHeld() != 64)
            state.SkipWithError ("releases fell due during the run");
    }

    void BM_PassThrough_16Mixed (benchmark::State& state)    { runPassThrough (state, mixedBlock (16)); }
    void BM_PassThrough_128Mixed (benchmark::State& state)   { runPassThrough (state, mixedBlock (128)); }

    void BM_Engine_16Mixed (benchmark::State& state)
    {
        HeldNoteEngine engine;
        engine.prepare (48000.0);
        // 512 notes sound on channels 1 to 4 first, so the note-offs and note-ons of the mixed
        // traffic meet notes the engine has already seen.
        soundEveryNote (engine, 4, 128);
        runEngine (state, engine, mixedBlock (16));
    }

    void BM_Engine_128Mixed (benchmark::State& state)
    {
        HeldNoteEngine engine;
        engine.prepare (48000.0);
        soundEveryNote (engine, 4, 128);
        runEngine (state, engine, mixedBlock (128));
    }

    juce::MidiBuffer allNoteOffs()
    {
        juce::MidiBuffer b;
        for (int ch = 1; ch <= 16; ++ch)
            for (int n = 0; n < 128; ++n)
                b.addEvent (juce::MidiMessage::noteOff (ch, n, (juce::uint8) 0), 0);
        return b;
    }

    void BM_PassThrough_2048NoteOffs (benchmark::State& state)   { runPassThrough (state, allNoteOffs()); }

    void BM_Engine_ReleaseAll2048 (benchmark::State& state)
    {
        HeldNoteEngine engine;
        engine.prepare (48000.0);
        juce::MidiBuffer midi;
        midi.ensureSize (65536);

        for (auto _ : state)
        {
            // Sounding all 2048 notes and clearing the buffer are kept off the clock. Every timed
            // step then starts from the same notes, and only the block after the re-arm request is
            // measured.
            state.PauseTiming();
            soundEveryNote (engine, 16, 128);
            midi.clear();
            engine.requestReArm();
            state.ResumeTiming();

            engine.process (midi, blockSize);
            benchmark::DoNotOptimize (midi.data.begin());
        }
    }
}

BENCHMARK (BM_PassThrough_Idle);
BENCHMARK (BM_Engine_Idle);
BENCHMARK (BM_Engine_Idle64Pending);
BENCHMARK (BM_PassThrough_16Mixed);
BENCHMARK (BM_Engine_16Mixed);
BENCHMARK (BM_PassThrough_128Mixed);
BENCHMARK (BM_Engine_128Mixed);
BENCHMARK (BM_PassThrough_2048NoteOffs);
BENCHMARK (BM_Engine_ReleaseAll2048);
