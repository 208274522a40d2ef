#include "TenuvoProcessor.h"

#include "editor/TenuvoEditor.h"
#include "kit/JuceVersionCheck.h"
#include "plugin/ProductIdentity.h"

TAVOLI_WRITTEN_FOR_JUCE_7_0_5 ("a state is checked for what JUCE's XML parser overruns, recurses on or loops on before it is parsed");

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

    // The most elements (and so the deepest nesting) a state may hold: far more than the two
    // this processor saves. JUCE's parser takes time exponential in the depth of some badly
    // nested texts, and recurses once per level.
    constexpr int maxStateElements = 16;

    // Well-formed UTF-8 (RFC 3629): every sequence whole and in its shortest form, no surrogate,
    // nothing above U+10FFFF. JUCE sizes a copy of a text by its decoded characters but copies
    // its bytes, so an overlong form (0xc0 0xbc for '<') overruns the copy.
    bool isWholeUtf8 (const char* text)
    {
        for (auto* p = reinterpret_cast<const juce::uint8*> (text); *p != 0;)
        {
            const auto lead = *p++;

            if (lead < 0x80)
                continue;

            // The lead byte gives the number of continuation bytes and the range of the first.
            int following = 0;
            juce::uint8 low = 0x80, high = 0xbf;

            if (lead >= 0xc2 && lead <= 0xdf)        following = 1;
            else if (lead == 0xe0)                   { following = 2; low = 0xa0; }
            else if (lead == 0xed)                   { following = 2; high = 0x9f; }
            else if (lead >= 0xe1 && lead <= 0xef)   following = 2;
            else if (lead == 0xf0)                   { following = 3; low = 0x90; }
            else if (lead == 0xf4)                   { following = 3; high = 0x8f; }
            else if (lead >= 0xf1 && lead <= 0xf3)   following = 3;
            else                                     return false;

            if (*p < low || *p > high)   // a zero byte ends the text here too
                return false;

            for (++p; --following > 0; ++p)
                if ((*p & 0xc0) != 0x80)
                    return false;
        }

        return true;
    }

    // JUCE's XML parser expands entities, reads past the end of text that is not valid UTF-8,
    // recurses once per nested element and can loop forever. A state needs no entities and has
    // two elements, so the text that getXmlFromBinary would parse is checked first.
    bool isSafeStateXml (const void* data, int sizeInBytes)
    {
        if (sizeInBytes <= 8)
            return true;   // getXmlFromBinary refuses it

        const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

        if (length <= 0)
            return true;   // refused as well

        const auto text = juce::String::fromUTF8 (static_cast<const char*> (data) + 8, juce::jmin (sizeInBytes - 8, length));

        if (! isWholeUtf8 (text.toRawUTF8()))
            return false;

        int elements = 0;

        for (auto* p = text.toRawUTF8(); *p != 0; ++p)
        {
            if (*p == '<' && ++elements > maxStateElements)
                return false;

            // JUCE's parser steps over the character after a hexadecimal reference's digits,
            // the text's end included: every such reference must end with ';'.
            if (p[0] == '&' && p[1] == '#' && (p[2] == 'x' || p[2] == 'X'))
            {
                auto* end = p + 3;

                while (juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) *end) >= 0)
                    ++end;

                if (*end != ';')
                    return false;
            }
        }

        // JUCE's parser loops forever on a processing instruction followed by text inside an
        // element; a state has none but its leading declaration.
        auto body = text.trimStart();

        if (body.startsWith ("<?xml"))
            body = body.fromFirstOccurrenceOf ("?>", false, false);

        return ! body.contains ("<?") && ! text.containsIgnoreCase ("<!DOCTYPE") && ! text.containsIgnoreCase ("<!ENTITY");
    }
}

TenuvoProcessor::TenuvoProcessor()
    : TenuvoProcessor (ProductIdentity::serviceBase())
{
}

TenuvoProcessor::TenuvoProcessor (const juce::String& serviceBaseToUse)
    : AudioProcessor (busesForWrapper (juce::PluginHostType::getPluginLoadedAs())),
      serviceBase (serviceBaseToUse),
      parameters (*this, nullptr, stateType, createParameterLayout()),
      updateChecker (makeUpdateCheckerConfig (serviceBase)),
      telemetry (makeTelemetryConfig (wrapperType, &telemetryHostContext, serviceBase))
{
    enabledRaw = parameters.getRawParameterValue (enabledId);
    updateChecker.start();
}

// Every worker is asked to stop before any is waited for, so that their stops overlap; then the
// members go in reverse order, the telemetry client and the update checker each waiting for
// their thread before anything they use is gone.
TenuvoProcessor::~TenuvoProcessor()
{
    telemetry.signalStop();
    updateChecker.signalStop();
}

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
    telemetry.prepare (sampleRate);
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

    telemetry.noteAudioBlock (audio.getNumSamples(), isHostPlaying());
    engine.process (midi, audio.getNumSamples());
}

bool TenuvoProcessor::isHostPlaying() const noexcept
{
    if (auto* host = getPlayHead())
        if (const auto position = host->getPosition())
            return position->getIsPlaying();

    return false;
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
    if (data == nullptr || ! isSafeStateXml (data, sizeInBytes))
        return;

    if (auto xml = getXmlFromBinary (data, sizeInBytes))
        parameters.replaceState (juce::ValueTree::fromXml (*xml));
}

void TenuvoProcessor::requestReArm() noexcept
{
    engine.requestReArm();
}

void TenuvoProcessor::requestTelemetryPing()
{
    telemetry.requestPing();
}

void TenuvoProcessor::requestForcedTelemetryPing()
{
    telemetry.requestPingForced();
}

//==============================================================================
juce::int32 TenuvoProcessor::queryIAudioProcessor (const Steinberg::TUID iid, void** obj)
{
    return telemetryHostContext.queryIAudioProcessor (iid, obj);
}

juce::int32 TenuvoProcessor::queryIEditController (const Steinberg::TUID iid, void** obj)
{
    return telemetryHostContext.queryIEditController (iid, obj);
}

void TenuvoProcessor::setIComponentHandler (Steinberg::FUnknown* handler)
{
    telemetryHostContext.setIComponentHandler (handler);
}

void TenuvoProcessor::setIHostApplication (Steinberg::FUnknown* host)
{
    telemetryHostContext.setIHostApplication (host);
}

bool TenuvoProcessor::getPluginHasMainInput() const
{
    return telemetryHostContext.getPluginHasMainInput();
}

//==============================================================================
juce::String TenuvoProcessor::pluginFormatName (WrapperType type)
{
    switch (type)
    {
        case wrapperType_VST:           return "vst";
        case wrapperType_VST3:          return "vst3";
        case wrapperType_AudioUnit:     return "au";
        case wrapperType_AudioUnitv3:   return "auv3";
        case wrapperType_AAX:           return "aax";
        case wrapperType_Standalone:    return "standalone";
        case wrapperType_Unity:         return "unity";
        case wrapperType_LV2:           return "lv2";
        case wrapperType_Undefined:
        default:                        return "unknown";
    }
}

std::function<juce::String()> TenuvoProcessor::makeHostNameProvider (WrapperType type, const tavoli::TelemetryHostContext* context)
{
    return [type, context]() -> juce::String
    {
        if (type == wrapperType_Standalone)
            return "Standalone";

        if (type == wrapperType_VST3 && context != nullptr)
        {
            const auto name = context->getHostName();

            if (name.isNotEmpty())
                return name;
        }

        return juce::PluginHostType().getHostDescription();
    };
}

tavoli::UpdateChecker::Config TenuvoProcessor::makeUpdateCheckerConfig (const juce::String& serviceBase)
{
    return { ProductIdentity::slug, ProductIdentity::name, ProductIdentity::version,
             serviceBase + updateManifestPath, ProductIdentity::settingsFolder };
}

tavoli::TelemetryClient::Config TenuvoProcessor::makeTelemetryConfig (WrapperType type, const tavoli::TelemetryHostContext* context,
                                                                      const juce::String& serviceBase)
{
    tavoli::TelemetryClient::Config config;
    config.productId = ProductIdentity::slug;
    config.productName = ProductIdentity::name;
    config.version = ProductIdentity::version;
    config.endpoint = serviceBase + heartbeatPath;
    config.settingsFolder = ProductIdentity::settingsFolder;
    config.pluginFormat = pluginFormatName (type);
    config.dawName = "Unknown";
    config.hostNameProvider = makeHostNameProvider (type, context);
    config.consentVersion = ProductIdentity::consentVersion;
    config.welcomeVersion = ProductIdentity::welcomeVersion;
    config.internalBuild = false;
    config.startDelayMs = 15000;
    config.timeoutMs = 10000;
    return config;
}
