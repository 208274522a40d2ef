#include "plugin/ProductIdentity.h"
#include "processor/TenuvoProcessor.h"
#include "kit/services/WebAddress.h"
#include "kit/settings/Settings.h"
#include "support/LocalHttpServer.h"
#include "support/MessagePump.h"

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow")
#include <pluginterfaces/vst/ivsthostapplication.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include <gtest/gtest.h>

#include <cstring>
#include <iostream>
#include <mutex>
#include <thread>

namespace
{
    using Reply = LocalHttpServer::Reply;
    using WrapperType = juce::AudioProcessor::WrapperType;

    std::unique_ptr<TenuvoProcessor> makeProcessor (const juce::String& serviceBase, WrapperType type = juce::AudioProcessor::wrapperType_VST3)
    {
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = type;
        juce::AudioProcessor::setTypeOfNextNewPlugin (type);
        auto p = std::make_unique<TenuvoProcessor> (serviceBase);
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Undefined;
        return p;
    }

    const tavoli::SettingsKey productKey { ProductIdentity::settingsFolder };

    struct Transport : public juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setIsPlaying (playing);
            return info;
        }

        bool playing = true;
    };

    class HostApplication : public Steinberg::Vst::IHostApplication
    {
    public:
        Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID queried, void** obj) override
        {
            const bool match = std::memcmp (queried, Steinberg::Vst::IHostApplication_iid, sizeof (Steinberg::TUID)) == 0;
            *obj = match ? this : nullptr;
            return match ? Steinberg::kResultOk : Steinberg::kNoInterface;
        }

        Steinberg::uint32 PLUGIN_API addRef() override    { return 1; }
        Steinberg::uint32 PLUGIN_API release() override   { return 1; }

        Steinberg::tresult PLUGIN_API getName (Steinberg::Vst::String128 buffer) override
        {
            const char16_t name[] = u"Test Host 2.0";
            std::memcpy (buffer, name, sizeof (name));
            return Steinberg::kResultOk;
        }

        Steinberg::tresult PLUGIN_API createInstance (Steinberg::TUID, Steinberg::TUID, void** obj) override
        {
            *obj = nullptr;
            return Steinberg::kNotImplemented;
        }
    };

    // Blocks of the given total length, as the host's audio thread would send them.
    void play (TenuvoProcessor& p, int numSamples, bool bypassed = false)
    {
        juce::AudioBuffer<float> audio (p.getTotalNumOutputChannels(), 512);
        juce::MidiBuffer midi;

        for (; numSamples > 0; numSamples -= 512)
            bypassed ? p.processBlockBypassed (audio, midi) : p.processBlock (audio, midi);
    }

    class ProcessorServices : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            tavoli::settings::settingsFile (productKey).getParentDirectory().deleteRecursively();
        }

        juce::var settingsRoot() const
        {
            return juce::JSON::parse (tavoli::settings::settingsFile (productKey).loadFileAsString());
        }

        std::vector<LocalHttpServer::Request> heartbeats() const
        {
            std::vector<LocalHttpServer::Request> found;

            for (const auto& r : server.getRequests())
                if (r.target == TenuvoProcessor::heartbeatPath)
                    found.push_back (r);

            return found;
        }

        LocalHttpServer server { [] (const LocalHttpServer::Request& r)
        {
            if (r.target == TenuvoProcessor::updateManifestPath)
                return Reply::json (200, R"({"latest_version": "1.3.7", "download_url": "", "release_notes_url": ""})");

            return Reply::json (200, "{}");
        } };
    };
}

TEST (ServiceWiring, PluginFormatNames)
{
    const std::vector<std::pair<WrapperType, const char*>> rows {
        { juce::AudioProcessor::wrapperType_VST, "vst" },
        { juce::AudioProcessor::wrapperType_VST3, "vst3" },
        { juce::AudioProcessor::wrapperType_AudioUnit, "au" },
        { juce::AudioProcessor::wrapperType_AudioUnitv3, "auv3" },
        { juce::AudioProcessor::wrapperType_AAX, "aax" },
        { juce::AudioProcessor::wrapperType_Standalone, "standalone" },
        { juce::AudioProcessor::wrapperType_Unity, "unity" },
        { juce::AudioProcessor::wrapperType_LV2, "lv2" },
        { juce::AudioProcessor::wrapperType_Undefined, "unknown" },
        { static_cast<WrapperType> (12), "unknown" },
    };

    for (const auto& [type, name] : rows)
        EXPECT_EQ (TenuvoProcessor::pluginFormatName (type), name) << (int) type;
}

TEST (ServiceWiring, ConfigurationRecords)
{
    const auto update = TenuvoProcessor::makeUpdateCheckerConfig ("https://service.example");
    EXPECT_EQ (update.productId, "sostra");
    EXPECT_EQ (update.productName, "Sostra");
    EXPECT_EQ (update.currentVersion, "1.3.7");
    EXPECT_EQ (update.url, "https://service.example/api/updates/sostra.json");
    EXPECT_EQ (update.settingsFolder, "TAVOLI/Sostra");

    tavoli::TelemetryHostContext context;
    const auto telemetry = TenuvoProcessor::makeTelemetryConfig (juce::AudioProcessor::wrapperType_Standalone, &context, "https://service.example");
    EXPECT_EQ (telemetry.productId, "sostra");
    EXPECT_EQ (telemetry.productName, "Sostra");
    EXPECT_EQ (telemetry.version, "1.3.7");
    EXPECT_EQ (telemetry.endpoint, "https://service.example/api/telemetry/heartbeat");
    EXPECT_EQ (telemetry.settingsFolder, "TAVOLI/Sostra");
    EXPECT_EQ (telemetry.pluginFormat, "standalone");
    EXPECT_EQ (telemetry.dawName, "Unknown");
    ASSERT_TRUE (telemetry.hostNameProvider != nullptr);
    EXPECT_EQ (telemetry.hostNameProvider(), "Standalone");
    EXPECT_EQ (telemetry.consentVersion, "2026-07-10");
    EXPECT_EQ (telemetry.welcomeVersion, "2026-08-26");
    EXPECT_FALSE (telemetry.internalBuild);
    EXPECT_EQ (telemetry.startDelayMs, 15000);
    EXPECT_EQ (telemetry.timeoutMs, 10000);
}

// This build's own service base (which every processor made by a test or by the VST3 host test
// uses) is on this machine.
TEST (ServiceWiring, TheTestBuildsServiceIsOnThisMachine)
{
    const auto base = ProductIdentity::serviceBase();
    EXPECT_TRUE (tavoli::web::isLoopbackHost (tavoli::web::hostOf (base))) << base;
    EXPECT_FALSE (base.endsWithChar ('/'));
}

// Building a processor asks for the manifest (a loopback service is always asked) and
// nothing else: without consent no heartbeat is sent however the editor or the audio path asks.
TEST_F (ProcessorServices, WithoutConsentOnlyTheManifestIsAsked)
{
    auto processor = makeProcessor (server.url (""));
    ASSERT_TRUE (server.waitForRequests (1));

    Transport transport;
    processor->setPlayHead (&transport);
    processor->prepareToPlay (48000.0, 512);
    processor->requestTelemetryPing();
    processor->requestForcedTelemetryPing();
    play (*processor, 6 * 48000);
    message_pump::run (800);
    processor.reset();

    const auto requests = server.getRequests();
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].method, "GET");
    EXPECT_EQ (requests[0].target, TenuvoProcessor::updateManifestPath);

    // Only the update cache was written, inside the test's home.
    const auto root = settingsRoot();
    EXPECT_TRUE (root.hasProperty ("updates"));
    EXPECT_FALSE (root.hasProperty ("telemetry"));
    EXPECT_TRUE (tavoli::settings::settingsFile (productKey).isAChildOf (juce::File::getSpecialLocation (juce::File::userHomeDirectory)));
}

// With consent, five seconds of playing with "Enabled" on send the day's heartbeat, with the
// DAW name the VST3 host gave; blocks with "Enabled" off or bypassed by the host do not count.
TEST_F (ProcessorServices, UsageFromTheAudioPathSendsTheHeartbeat)
{
    auto processor = makeProcessor (server.url (""));
    processor->getTelemetry().setEnabled (true);

    HostApplication host;
    processor->setIHostApplication (&host);

    Transport transport;
    processor->setPlayHead (&transport);
    processor->prepareToPlay (48000.0, 512);

    auto* enabled = processor->getParameters().getParameter (TenuvoProcessor::enabledId);
    enabled->setValueNotifyingHost (0.0f);
    play (*processor, 10 * 48000);
    enabled->setValueNotifyingHost (1.0f);
    play (*processor, 10 * 48000, true);
    transport.playing = false;
    play (*processor, 10 * 48000);
    message_pump::run (800);
    EXPECT_TRUE (heartbeats().empty());

    transport.playing = true;
    play (*processor, 5 * 48000);
    ASSERT_TRUE (message_pump::until ([&] { return heartbeats().size() == 1; }, 5000));

    const auto body = juce::JSON::parse (heartbeats()[0].body);
    EXPECT_EQ (body.getProperty ("format", {}), juce::var ("vst3"));
    EXPECT_EQ (body.getProperty ("daw", {}), juce::var ("Test Host 2.0"));
    EXPECT_EQ (body.getProperty ("product", {}), juce::var ("sostra"));
}

// A service that accepts and then stalls, with the update fetch and a heartbeat waiting out
// its start delay: the processor is destroyed promptly and writes nothing.
TEST_F (ProcessorServices, DestroyingWhileTheServiceStallsReturnsPromptly)
{
    server.setHandler ([] (const LocalHttpServer::Request&) { Reply r; r.stall = true; return r; });

    auto processor = makeProcessor (server.url (""));
    processor->getTelemetry().setEnabled (true);
    const auto before = tavoli::settings::settingsFile (productKey).loadFileAsString();
    processor->requestForcedTelemetryPing();
    ASSERT_TRUE (server.waitForRequests (1));

    const auto started = juce::Time::getMillisecondCounterHiRes();
    processor.reset();
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 3000.0);   // a guard against hanging, not a timing claim

    EXPECT_EQ (tavoli::settings::settingsFile (productKey).loadFileAsString(), before);
    EXPECT_TRUE (heartbeats().empty());
}

// A peer process takes the settings lock and never lets go, while the services stall: the
// manifest on the network and the heartbeat's record on the lock, or the other way round, or
// both on the network. Destroying the processor ends well inside a generous bound in every
// trial: a worker waiting for the lock gives up when it is asked to stop, and both workers are
// asked before either is waited for. The worst case is printed.
TEST_F (ProcessorServices, TeardownWithAHungPeerAndStalledServicesIsPrompt)
{
    const juce::File worker (SOSTRA_SETTINGS_WORKER);
    const auto marker = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("peer-holds-the-lock");
    constexpr int trials = 21;
    double worst = 0.0;

    {
        auto consenting = makeProcessor (server.url (""));
        consenting->getTelemetry().setEnabled (true);
    }

    for (int trial = 0; trial < trials; ++trial)
    {
        enum { heartbeatRecordWaitsForTheLock, manifestCacheWaitsForTheLock, bothOnTheNetwork };
        const int kind = trial % 3;

        marker.deleteFile();
        juce::ChildProcess peer;
        std::mutex peerMutex;
        bool peerStarted = false;

        const auto peerHolds = [&]
        {
            {
                const std::lock_guard<std::mutex> lock (peerMutex);

                if (! peerStarted)
                    peerStarted = peer.start (juce::StringArray { worker.getFullPathName(), "--hold", productKey.folder, marker.getFullPathName() }, 0);
            }

            for (int i = 0; i < 1000 && ! marker.existsAsFile(); ++i)
                juce::Thread::sleep (5);
        };

        // The heartbeat starts the peer once the run has read its consent; the manifest is
        // answered only after that.
        server.setHandler ([&, kind] (const LocalHttpServer::Request& r)
        {
            Reply stall;
            stall.stall = true;

            if (r.target == TenuvoProcessor::heartbeatPath)
            {
                peerHolds();
                return kind == heartbeatRecordWaitsForTheLock ? Reply::json (200, "{}") : stall;
            }

            for (int i = 0; i < 2000 && ! marker.existsAsFile(); ++i)
                juce::Thread::sleep (5);

            return kind == manifestCacheWaitsForTheLock ? Reply::json (200, R"({"latest_version": "1.4", "download_url": "https://tavoli.example/d"})")
                                                        : stall;
        });

        const auto requestsBefore = server.getNumRequests();
        auto processor = makeProcessor (server.url (""));

        Transport transport;
        processor->setPlayHead (&transport);
        processor->prepareToPlay (48000.0, 512);
        play (*processor, 5 * 48000);
        processor->getTelemetry().timerCallback();

        ASSERT_TRUE (server.waitForRequests (requestsBefore + 2)) << trial;
        ASSERT_TRUE (message_pump::until ([&] { return marker.existsAsFile(); }, 10000)) << trial;
        juce::Thread::sleep (200);   // the workers reach the lock or the stalled transfer

        // Hang catcher: should the processor wait for the lock, the peer is ended after a while so
        // that the test can report the time instead of hanging.
        std::atomic<bool> destroyed { false };
        std::thread catcher ([&]
        {
            for (int i = 0; i < 1000 && ! destroyed; ++i)
                juce::Thread::sleep (10);

            if (! destroyed)
                peer.kill();
        });

        const auto started = juce::Time::getMillisecondCounterHiRes();
        processor.reset();
        const auto took = juce::Time::getMillisecondCounterHiRes() - started;
        destroyed = true;
        catcher.join();

        worst = juce::jmax (worst, took);
        EXPECT_LT (took, 3000.0) << "trial " << trial << ", kind " << kind;   // a hang catcher, not a timing claim

        server.setHandler ({});
        peer.kill();
        peer.waitForProcessToFinish (5000);
    }

    std::cout << "Worst teardown of " << trials << " trials: " << juce::roundToInt (worst) << " ms" << std::endl;
    RecordProperty ("worst_teardown_ms", juce::roundToInt (worst));
}
