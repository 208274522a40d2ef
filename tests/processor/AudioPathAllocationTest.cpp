#include "processor/TenuvoProcessor.h"
#include "support/AllocationCounter.h"
#include "support/Midi.h"

#include <gtest/gtest.h>

#include <random>

using namespace testing_midi;

TEST (AudioPath, CounterSeesAllocations)
{
    static int* volatile object;
    static void* volatile block;

    allocation_counter::Scope scope;
    object = new int (3);
    delete object;
    block = std::malloc (16);
    std::free (block);
    EXPECT_EQ (scope.count(), 2u);
}

// After warm-up, a thousand blocks of dense MIDI (re-strikes, held and due releases, All Notes
// Off, re-arm, the parameter switching off and on, host bypass) allocate nothing.
TEST (AudioPath, ProcessBlockAllocatesNothing)
{
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_VST3;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
    TenuvoProcessor processor;
    processor.prepareToPlay (48000.0, 512);

    auto* enabled = processor.getParameters().getParameter ("enabled");
    juce::AudioBuffer<float> audio (2, 512);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);

    std::mt19937 rng (7);
    std::vector<juce::MidiBuffer> blocks (64);

    for (auto& b : blocks)
    {
        for (int i = 0; i < 24; ++i)
        {
            const int pos = std::uniform_int_distribution<int> (0, 511) (rng);
            const int note = std::uniform_int_distribution<int> (40, 80) (rng);
            const int kind = std::uniform_int_distribution<int> (0, 20) (rng);
            const auto e = kind == 0 ? cc (1, 123, 0, pos)
                         : kind < 10 ? noteOn (1 + note % 3, note, 100, pos)
                         : kind < 18 ? noteOff (1 + note % 3, note, 20, pos)
                                     : cc (1, 1, note, pos);
            b.addEvent (e.bytes.data(), (int) e.bytes.size(), e.position);
        }
    }

    auto runBlocks = [&] (int count)
    {
        for (int i = 0; i < count; ++i)
        {
            midi.data.clearQuick();
            midi.data.addArray (blocks[(size_t) i % blocks.size()].data);

            if (i % 97 == 0)
                processor.requestReArm();

            if (i % 50 == 0)
                enabled->setValueNotifyingHost (0.0f);
            else if (i % 50 == 2)
                enabled->setValueNotifyingHost (1.0f);

            if (i % 31 == 5)
                processor.processBlockBypassed (audio, midi);
            else
                processor.processBlock (audio, midi);
        }
    };

    runBlocks (200);

    allocation_counter::Scope scope;
    runBlocks (1000);
    EXPECT_EQ (scope.count(), 0u);
}
