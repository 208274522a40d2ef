#pragma once

#include "HeldNoteEngine.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** The plug-in's processor: one "Enabled" parameter, a silent stereo output where the format
    wants audio, and the held-note engine rewriting every block's MIDI. */
class TenuvoProcessor : public juce::AudioProcessor
{
public:
    TenuvoProcessor();
    ~TenuvoProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;

    void processBlock (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi) override;
    void processBlockBypassed (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    /** The parameter tree, for the editor's attachments. */
    juce::AudioProcessorValueTreeState& getParameters() noexcept   { return parameters; }

    /** Message thread: "Re-arm Notes". */
    void requestReArm() noexcept;

    const HeldNoteEngine& getEngine() const noexcept   { return engine; }

    static constexpr const char* stateType = "TenuvoState";
    static constexpr const char* enabledId = "enabled";

private:
    static BusesProperties busesForWrapper (WrapperType type);
    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    juce::AudioProcessorValueTreeState parameters;
    std::atomic<float>* enabledRaw = nullptr;
    HeldNoteEngine engine;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TenuvoProcessor)
};
