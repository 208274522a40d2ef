/*
 * Checks how TelemetryHostContext turns a VST3 host's application name into the stored DAW name,
 * and how the processor uses it. FakeHost plays the host, with modes for a refused interface or a
 * failing getName. It counts references so the tests can see that every interface handed out is
 * released. One table checks sanitiseHostName both directly and through setIHostApplication.
 * Further tests cover hosts that give no usable name, the host-name provider for each plugin
 * format, and the processor passing its VST3 extension call on to the context.
 */
#include "processor/TelemetryHostContext.h"
#include "processor/TenuvoProcessor.h"

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow", "-Wnon-virtual-dtor")
#include <pluginterfaces/vst/ivsthostapplication.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include <gtest/gtest.h>

#include <cstring>

using tavoli::TelemetryHostContext;

namespace
{
    /** A VST3 host's application context that answers getName with a fixed text. */
    class FakeHost : public Steinberg::Vst::IHostApplication
    {
    public:
        enum class Kind { normal, noApplicationInterface, nameFails };

        explicit FakeHost (juce::String nameToGive, Kind k = Kind::normal)
            : name (std::move (nameToGive)), kind (k) {}

        Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID queried, void** obj) override
        {
            if (kind != Kind::noApplicationInterface && std::memcmp (queried, Steinberg::Vst::IHostApplication_iid, sizeof (Steinberg::TUID)) == 0)
            {
                // A successful query hands out a reference, so a caller that never releases it
                // leaves references above 1.
                addRef();
                *obj = this;
                return Steinberg::kResultOk;
            }

            *obj = nullptr;
            return Steinberg::kNoInterface;
        }

        Steinberg::uint32 PLUGIN_API addRef() override    { return (Steinberg::uint32) ++references; }
        Steinberg::uint32 PLUGIN_API release() override   { return (Steinberg::uint32) --references; }

        Steinberg::tresult PLUGIN_API getName (Steinberg::Vst::String128 buffer) override
        {
            if (kind == Kind::nameFails)
                return Steinberg::kResultFalse;

            // Fills the buffer like a host that writes all 128 characters without a terminator.
            const auto utf16 = name.toUTF16();
            // Caps at the 128 units of String128, so a 128-unit name fills the buffer completely.
            const auto length = juce::jmin (128, (int) juce::CharPointer_UTF16 (utf16).length());

            for (int i = 0; i < length; ++i)
                buffer[i] = (Steinberg::Vst::TChar) utf16[i];

            return Steinberg::kResultOk;
        }

        Steinberg::tresult PLUGIN_API createInstance (Steinberg::TUID, Steinberg::TUID, void** obj) override
        {
            *obj = nullptr;
            return Steinberg::kNotImplemented;
        }

        const juce::String name;
        const Kind kind;
        int references = 1;
    };

    juce::String storedName (const juce::String& hostName)
    {
        TelemetryHostContext context;
        FakeHost host (hostName);
        context.setIHostApplication (&host);
        // Checked before getHostName, so the interface must already be released by
        // setIHostApplication.
        EXPECT_EQ (host.references, 1) << "the interface is released";
        return context.getHostName();
    }
}

TEST (TelemetryHostContext, SanitiserTable)
{
    // Outer spaces and leading punctuation are trimmed. A slash, backslash, tab, newline or
    // carriage return empties the whole name. Non-ASCII characters, ';' and '~' are dropped.
    // Unknown in any case, even when wrapped in spaces or punctuation, becomes empty. The cut to
    // 64 comes after trimming, which is why the 63 'a's keep their following space.
    const std::vector<std::pair<juce::String, juce::String>> rows {
        { "Bitwig Studio", "Bitwig Studio" },
        { "Ableton Live 11 (11.3.4)", "Ableton Live 11 (11.3.4)" },
        { "  ..Ableton Live 11 (11.3.4)  ", "Ableton Live 11 (11.3.4)" },
        { "Cubase/Nuendo", "" },
        { "REAPER\\x64", "" },
        { "Studio\tOne", "" },
        { "Studio One\n", "" },
        { "\rStudio One", "" },
        { juce::String::fromUTF8 ("Caf\xc3\xa9 Host 2"), "Caf Host 2" },
        { juce::String::fromUTF8 ("REAPER\xe2\x84\xa2 7"), "REAPER 7" },
        { "Unknown", "" },
        { "uNKNOWN", "" },
        { " -Unknown ", "" },
        { "Unknown Host", "Unknown Host" },
        { "._()+-", "" },
        { "   ", "" },
        { "", "" },
        { "-+ (Reaper)", "(Reaper)" },            // the space ends the leading punctuation
        { "Host; rm -rf ~", "Host rm -rf" },
        { juce::String::repeatedString ("a", 63) + " bbbbbb", juce::String::repeatedString ("a", 63) + " " },
        { "  " + juce::String::repeatedString ("b", 70), juce::String::repeatedString ("b", 64) },
    };

    for (const auto& [name, expected] : rows)
    {
        EXPECT_EQ (TelemetryHostContext::sanitiseHostName (name), expected) << name;
        EXPECT_EQ (storedName (name), expected) << name;
    }
}

TEST (TelemetryHostContext, HostsThatGiveNoName)
{
    TelemetryHostContext context;
    EXPECT_EQ (context.getHostName(), "");

    FakeHost good ("Bitwig Studio");
    context.setIHostApplication (&good);
    EXPECT_EQ (context.getHostName(), "Bitwig Studio");

    // Null clears the earlier name instead of keeping it.
    context.setIHostApplication (nullptr);
    EXPECT_EQ (context.getHostName(), "");

    context.setIHostApplication (&good);
    FakeHost withoutInterface ("Hidden", FakeHost::Kind::noApplicationInterface);
    // A host that refuses the interface also clears the previous host's name, and so does one
    // whose getName fails.
    context.setIHostApplication (&withoutInterface);
    EXPECT_EQ (context.getHostName(), "");

    context.setIHostApplication (&good);
    FakeHost failing ("Failing", FakeHost::Kind::nameFails);
    context.setIHostApplication (&failing);
    EXPECT_EQ (context.getHostName(), "");
    // That host was queried successfully, so its reference must be released despite the error.
    EXPECT_EQ (failing.references, 1);

    // All 128 characters filled: the last one is dropped, then the name is cut at 64.
    FakeHost full (juce::String::repeatedString ("x", 128));
    context.setIHostApplication (&full);
    EXPECT_EQ (context.getHostName(), juce::String::repeatedString ("x", 64));
}

TEST (TelemetryHostContext, HostNameProvider)
{
    TelemetryHostContext context;
    const auto jucesDescription = juce::String (juce::PluginHostType().getHostDescription());

    struct Row
    {
        const char* name;
        juce::AudioProcessor::WrapperType type;
        juce::String storedHost;
        juce::String expected;
    };

    // Standalone always reports Standalone. VST3 reports the stored name unless it sanitised to
    // empty, and then falls back to JUCE's host description, which other formats always use.
    const std::vector<Row> rows {
        { "standalone", juce::AudioProcessor::wrapperType_Standalone, "Bitwig Studio", "Standalone" },
        { "VST3 with a host name", juce::AudioProcessor::wrapperType_VST3, "Bitwig Studio", "Bitwig Studio" },
        { "VST3 without one", juce::AudioProcessor::wrapperType_VST3, "Unknown", jucesDescription },
        { "another format", juce::AudioProcessor::wrapperType_AudioUnit, "Bitwig Studio", jucesDescription },
    };

    for (const auto& row : rows)
    {
        FakeHost host (row.storedHost);
        context.setIHostApplication (&host);
        EXPECT_EQ (TenuvoProcessor::makeHostNameProvider (row.type, &context)(), row.expected) << row.name;
    }
}

// The processor is the VST3 client extensions JUCE's wrapper finds by casting it, and it hands
// the host's application context to its host context.
TEST (TelemetryHostContext, TheProcessorForwardsToIt)
{
    // These statics make the constructor see a VST3 wrapper, and they are restored afterwards so
    // later processors get the default type.
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_VST3;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
    TenuvoProcessor processor;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Undefined;

    juce::AudioProcessor* base = &processor;
    auto* extensions = dynamic_cast<juce::VST3ClientExtensions*> (base);
    ASSERT_NE (extensions, nullptr);
    EXPECT_NE (processor.getVST3ClientExtensions(), nullptr);

    FakeHost host ("Bitwig Studio");
    extensions->setIHostApplication (&host);
    EXPECT_EQ (processor.getTelemetry().getDawName(), "Bitwig Studio");
    EXPECT_EQ (processor.getTelemetry().config.pluginFormat, "vst3");

    void* obj = &host;
    // obj was seeded non-null to show that the extension clears it and returns -1.
    EXPECT_EQ (extensions->queryIAudioProcessor (Steinberg::Vst::IHostApplication_iid, &obj), -1);
    EXPECT_EQ (obj, nullptr);
    EXPECT_TRUE (extensions->getPluginHasMainInput());
}
