#include "processor/TenuvoProcessor.h"
#include "support/AllocationCounter.h"
#include "support/Midi.h"

#include <gtest/gtest.h>

#include <mutex>
#include <random>

using namespace testing_midi;

namespace
{
    /** A host transport that plays, except in every seventh block. */
    struct TogglingPlayHead : public juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setIsPlaying (++calls % 7 != 0);
            return info;
        }

        mutable int calls = 0;
    };
}

TEST (AudioPath, CounterSeesAllocationsAndLocks)
{
    static int* volatile object;
    static void* volatile block;
    juce::CriticalSection criticalSection;
    std::mutex mutex;

    allocation_counter::Scope scope;
    object = new int (3);
    delete object;
    block = std::malloc (16);
    std::free (block);
    EXPECT_EQ (scope.count(), 2u);

    { const juce::ScopedLock sl (criticalSection); }
    { const std::lock_guard<std::mutex> lock (mutex); }
    { const juce::ScopedTryLock tl (criticalSection); }
    EXPECT_EQ (scope.lockCount(), 3u);
}

// After warm-up, a thousand blocks of dense MIDI (re-strikes, held and due releases, All Notes
// Off, re-arm, the parameter switching off and on, host bypass), with the host's transport
// playing and stopping and the telemetry's five seconds of playing crossed on the way, allocate
// nothing and take no lock.
TEST (AudioPath, ProcessBlockAllocatesNothingAndTakesNoLock)
{
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_VST3;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
    TenuvoProcessor processor;
    TogglingPlayHead playHead;
    processor.setPlayHead (&playHead);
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

            {
                // The host's parameter change notifies its listeners under their lock.
                allocation_counter::Pause hostSide;

                if (i % 50 == 0)
                    enabled->setValueNotifyingHost (0.0f);
                else if (i % 50 == 2)
                    enabled->setValueNotifyingHost (1.0f);
            }

            if (i % 31 == 5)
                processor.processBlockBypassed (audio, midi);
            else
                processor.processBlock (audio, midi);
        }
    };

    runBlocks (200);

    const auto callsBefore = playHead.calls;
    allocation_counter::Scope scope;
    runBlocks (1000);
    EXPECT_EQ (scope.count(), 0u);
    EXPECT_EQ (scope.lockCount(), 0u);
    EXPECT_GT (playHead.calls, callsBefore);   // the telemetry path ran
}
