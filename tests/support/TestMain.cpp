#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>

namespace
{
    void setVariable (const char* name, const juce::File& value)
    {
       #if JUCE_WINDOWS
        _putenv_s (name, value.getFullPathName().toRawUTF8());
       #else
        setenv (name, value.getFullPathName().toRawUTF8(), 1);
       #endif
    }

    /** A fresh home folder for this test process, with the folders JUCE derives from it, so
        that nothing a test does (settings, lock files) touches the real user's files. */
    struct TemporaryHome
    {
        TemporaryHome()
            : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("sostra-test-" + juce::Uuid().toString()))
        {
            const auto tmp = folder.getChildFile ("tmp");
            tmp.createDirectory();

            setVariable ("HOME", folder);
            setVariable ("XDG_CONFIG_HOME", folder.getChildFile (".config"));
            setVariable ("XDG_DATA_HOME", folder.getChildFile (".local/share"));
            setVariable ("XDG_CACHE_HOME", folder.getChildFile (".cache"));
            setVariable ("XDG_STATE_HOME", folder.getChildFile (".local/state"));
            setVariable ("TMPDIR", tmp);
            setVariable ("TEMP", tmp);
            setVariable ("TMP", tmp);
        }

        ~TemporaryHome()
        {
            folder.deleteRecursively();
        }

        const juce::File folder;
    };
}

// Every test binary runs on a JUCE message thread, like a plug-in's host, with a home folder
// of its own set up before JUCE starts.
int main (int argc, char** argv)
{
    TemporaryHome home;
    ::testing::InitGoogleTest (&argc, argv);
    int result = 0;

    {
        juce::ScopedJuceInitialiser_GUI juceInit;
        result = RUN_ALL_TESTS();
    }

    return result;
}
