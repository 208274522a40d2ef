#pragma once

#include "HeldNoteEngine.h"
#include "TelemetryHostContext.h"
#include "../kit/services/TelemetryClient.h"
#include "../kit/services/UpdateChecker.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** The plug-in's processor: one "Enabled" parameter, a silent stereo output where the format
    wants audio, the held-note engine rewriting every block's MIDI, and the maker's kit services
    (update check, consent-gated heartbeat) with the host context that learns the host's name.

    JUCE 7's VST3 wrapper finds the client extensions by casting the processor, so the processor
    is one too and hands every call to its host context. */
class TenuvoProcessor : public juce::AudioProcessor,
                        public juce::VST3ClientExtensions
{
public:
    /** Services at the maker's web service this build was configured with. */
    TenuvoProcessor();

    /** Services at another base address (tests point them at a local server). */
    explicit TenuvoProcessor (const juce::String& serviceBase);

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

    /** The host context, which JUCE's VST3 wrapper reaches through the overrides below. */
    juce::VST3ClientExtensions* getVST3ClientExtensions()   { return &telemetryHostContext; }

    juce::int32 queryIAudioProcessor (const Steinberg::TUID iid, void** obj) override;
    juce::int32 queryIEditController (const Steinberg::TUID iid, void** obj) override;
    void setIComponentHandler (Steinberg::FUnknown* handler) override;
    void setIHostApplication (Steinberg::FUnknown* host) override;
    bool getPluginHasMainInput() const override;

    /** The parameter tree, for the editor's attachments. */
    juce::AudioProcessorValueTreeState& getParameters() noexcept   { return parameters; }

    /** Message thread: "Re-arm Notes". */
    void requestReArm() noexcept;

    const HeldNoteEngine& getEngine() const noexcept   { return engine; }

    /** The editor listens to the update checker and reads and sets the telemetry consent. */
    tavoli::UpdateChecker& getUpdateChecker() noexcept   { return updateChecker; }
    tavoli::TelemetryClient& getTelemetry() noexcept     { return telemetry; }

    /** Message thread: a heartbeat request (consent given). */
    void requestTelemetryPing();

    /** Message thread: a heartbeat even if one was sent today (editor opened). */
    void requestForcedTelemetryPing();

    /** Where the editor's support form posts: the same service as the other requests. */
    juce::String getSupportEndpoint() const   { return serviceBase + supportPath; }

    static constexpr const char* stateType = "TenuvoState";
    static constexpr const char* enabledId = "enabled";

    //==============================================================================
    // The kit services' configuration for this product.
    static juce::String pluginFormatName (WrapperType type);
    static std::function<juce::String()> makeHostNameProvider (WrapperType type, const tavoli::TelemetryHostContext* context);
    static tavoli::UpdateChecker::Config makeUpdateCheckerConfig (const juce::String& serviceBase);
    static tavoli::TelemetryClient::Config makeTelemetryConfig (WrapperType type, const tavoli::TelemetryHostContext* context,
                                                                const juce::String& serviceBase);

    static constexpr const char* updateManifestPath = "/api/updates/sostra.json";
    static constexpr const char* heartbeatPath = "/api/telemetry/heartbeat";
    static constexpr const char* supportPath = "/api/plugin-support";

private:
    static BusesProperties busesForWrapper (WrapperType type);
    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
    bool isHostPlaying() const noexcept;

    const juce::String serviceBase;
    juce::AudioProcessorValueTreeState parameters;
    tavoli::UpdateChecker updateChecker;
    tavoli::TelemetryHostContext telemetryHostContext;
    tavoli::TelemetryClient telemetry;
    std::atomic<float>* enabledRaw = nullptr;
    HeldNoteEngine engine;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TenuvoProcessor)
};
