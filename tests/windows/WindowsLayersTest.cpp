// The kit's Windows layers, run under wine: the platform it reports, the host's version read
// from this executable's version resource, where the settings live and the named lock that
// guards them.
#include "TestVersion.h"
#include "kit/services/Platform.h"
#include "kit/settings/Settings.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <atomic>
#include <thread>

using namespace tavoli;

namespace
{
    juce::File knownFolder (REFKNOWNFOLDERID id)
    {
        PWSTR path = nullptr;
        juce::File folder;

        if (SUCCEEDED (::SHGetKnownFolderPath (id, 0, nullptr, &path)))
            folder = juce::File (juce::String (path));

        ::CoTaskMemFree (path);
        return folder;
    }

    juce::File csidlFolder (int csidl)
    {
        WCHAR path[MAX_PATH] {};
        return SUCCEEDED (::SHGetFolderPathW (nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path)) ? juce::File (juce::String (path))
                                                                                                   : juce::File();
    }

    juce::File temporaryHome()
    {
        return juce::File (juce::SystemStats::getEnvironmentVariable ("HOME", {}));
    }

    /** The product's own settings key, whose folder starts and ends empty. Its file is only
        touched inside this test process's temporary home. */
    class WindowsSettings : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            ASSERT_TRUE (folder.isAChildOf (temporaryHome())) << folder.getFullPathName();
            folder.deleteRecursively();
        }

        void TearDown() override
        {
            if (folder.isAChildOf (temporaryHome()))
                folder.deleteRecursively();
        }

        const SettingsKey key { "TAVOLI/Sostra" };
        const juce::File file { settings::settingsFile (key) };
        const juce::File folder { file.getParentDirectory() };
    };
}

TEST (WindowsPlatform, NameAndArchitecture)
{
    EXPECT_EQ (platformName(), "windows");
    EXPECT_EQ (platformArchitecture(), "x64");
}

// This executable's product version words are 4, 5, 6, 7; its file version and its version
// strings say something else.
TEST (WindowsPlatform, HostVersionIsTheExecutablesProductVersion)
{
    EXPECT_EQ (readHostApplicationVersion(), SOSTRA_TEST_PRODUCT_VERSION_TEXT);
    EXPECT_EQ (hostApplicationVersion(), SOSTRA_TEST_PRODUCT_VERSION_TEXT);
}

// The settings live in the roaming application-data folder (not the local one), which this
// test process has in its own temporary home.
TEST (WindowsSettingsLocation, FileIsInTheRoamingApplicationDataFolder)
{
    const auto roaming = knownFolder (FOLDERID_RoamingAppData);
    const auto local = knownFolder (FOLDERID_LocalAppData);

    ASSERT_NE (roaming, juce::File());
    EXPECT_NE (roaming, local);
    EXPECT_EQ (csidlFolder (CSIDL_APPDATA), roaming);
    EXPECT_EQ (juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory), roaming);
    EXPECT_TRUE (roaming.isAChildOf (temporaryHome()));

    EXPECT_EQ (settings::settingsFile ({ "TAVOLI/Sostra" }).getFullPathName(),
               roaming.getFullPathName() + "\\TAVOLI\\Sostra\\settings.json");
}

// Writes, reads and updates the product's own file where it really lives.
TEST_F (WindowsSettings, RoundTripInTheRoamingFolder)
{
    EXPECT_TRUE (settings::setValue (key, "ui", "theme", "nord"));
    EXPECT_TRUE (settings::writeSection (key, "updates", juce::JSON::parse (R"({"latest_version": "1.4"})")));
    EXPECT_TRUE (settings::updateSection (key, "ui", [] (juce::DynamicObject& o) { o.setProperty ("scale", 1.25); }));

    EXPECT_EQ (file.loadFileAsString(), R"({"ui": {"theme": "nord", "scale": 1.25}, "schema": 1, "updates": {"latest_version": "1.4"}})");
    EXPECT_EQ (settings::getValue (key, "ui", "theme"), juce::var ("nord"));
    EXPECT_EQ (settings::getDouble (key, "ui", "scale", 1.0), 1.25);
    EXPECT_EQ (settings::readSection (key, "updates").getProperty ("latest_version", {}), juce::var ("1.4"));
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

// The store's cross-process lock is the system-wide named lock that any module computing the
// same name takes: while another holder has it, a write waits, and it goes through once freed.
TEST_F (WindowsSettings, AWriteWaitsForTheNamedLock)
{
    juce::InterProcessLock other (settings::lockName (file));
    ASSERT_TRUE (other.enter (0));

    std::atomic<bool> written { false };
    std::thread writer ([&] { written = settings::setValue (key, "ui", "theme", "nord"); });

    juce::Thread::sleep (300);
    EXPECT_FALSE (written.load());
    EXPECT_FALSE (file.exists());

    other.exit();
    writer.join();

    EXPECT_TRUE (written.load());
    EXPECT_EQ (settings::getValue (key, "ui", "theme"), juce::var ("nord"));
}
