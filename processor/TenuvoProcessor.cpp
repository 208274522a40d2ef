#include "TenuvoProcessor.h"

#include "editor/TenuvoEditor.h"

namespace
{
    /** Reports exactly 0 or 1 to the host, whatever value it was given. */
    class SnappedBoolParameter : public juce::AudioParameterBool
    {
    public:
        using juce::AudioParameterBool::AudioParameterBool;

        float getValue() const override   { return get() ? 1.0f : 0.0f; }
    };

    bool wantsAudioOutput (juce::AudioProcessor::WrapperType type)
    {
        return type == juce::AudioProcessor::wrapperType_VST3
            || type == juce::AudioProcessor::wrapperType_Standalone;
    }

    // JUCE's XML parser expands entities; a state never needs them.
    bool declaresDocumentType (const void* data, int sizeInBytes)
    {
        if (sizeInBytes <= 8)
            return false;

        const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

        if (length <= 0)
            return false;

        const auto text = juce::String::fromUTF8 (static_cast<const char*> (data) + 8, juce::jmin (sizeInBytes - 8, length));
        return text.containsIgnoreCase ("<!DOCTYPE") || text.containsIgnoreCase ("<!ENTITY");
    }
}

TenuvoProcessor::TenuvoProcessor()
    : AudioProcessor (busesForWrapper (juce::PluginHostType::getPluginLoadedAs())),
      parameters (*this, nullptr, stateType, createParameterLayout())
{
    enabledRaw = parameters.getRawParameterValue (enabledId);
}

TenuvoProcessor::~TenuvoProcessor() = default;

juce::AudioProcessor::BusesProperties TenuvoProcessor::busesForWrapper (WrapperType type)
{
    if (wantsAudioOutput (type))
        return BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true);

    return BusesProperties();
}

juce::AudioProcessorValueTreeState::ParameterLayout TenuvoProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (std::make_unique<SnappedBoolParameter> (juce::ParameterID { enabledId, 1 }, "Enabled", true));
    return layout;
}

const juce::String TenuvoProcessor::getName() const   { return JucePlugin_Name; }

void TenuvoProcessor::prepareToPlay (double sampleRate, int)
{
    engine.prepare (sampleRate);
}

void TenuvoProcessor::releaseResources()
{
    engine.reset();
}

void TenuvoProcessor::processBlock (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    audio.clear();

    if (enabledRaw != nullptr && enabledRaw->load (std::memory_order_relaxed) < 0.5f)
    {
        engine.processBypassed (midi);
        return;
    }

    engine.process (midi, audio.getNumSamples());
}

void TenuvoProcessor::processBlockBypassed (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi)
{
    audio.clear();
    engine.processBypassed (midi);
}

double TenuvoProcessor::getTailLengthSeconds() const   { return 0.0; }
bool TenuvoProcessor::acceptsMidi() const              { return true; }
bool TenuvoProcessor::producesMidi() const             { return true; }
bool TenuvoProcessor::isMidiEffect() const             { return ! wantsAudioOutput (wrapperType); }

juce::AudioProcessorEditor* TenuvoProcessor::createEditor()
{
    return new TenuvoEditor (*this);
}

bool TenuvoProcessor::hasEditor() const   { return true; }

int TenuvoProcessor::getNumPrograms()                                   { return 1; }
int TenuvoProcessor::getCurrentProgram()                                { return 0; }
void TenuvoProcessor::setCurrentProgram (int)                           {}
const juce::String TenuvoProcessor::getProgramName (int)                { return "Default"; }
void TenuvoProcessor::changeProgramName (int, const juce::String&)      {}

void TenuvoProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    if (auto xml = parameters.copyState().createXml())
        copyXmlToBinary (*xml, destData);
}

void TenuvoProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || declaresDocumentType (data, sizeInBytes))
        return;

    if (auto xml = getXmlFromBinary (data, sizeInBytes))
        parameters.replaceState (juce::ValueTree::fromXml (*xml));
}

void TenuvoProcessor::requestReArm() noexcept
{
    engine.requestReArm();
}
