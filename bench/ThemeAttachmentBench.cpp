// One look of the theme attachment (its 250 ms tick, and every mouse-enter) at a large settings
// file that does not change: a valid one of 50 MB, and one of 20 MB cut before its end. Beside
// it the cost of reading that file's whole text once.
#include "kit/settings/Settings.h"
#include "kit/ui/ThemeAttachment.h"

#include <benchmark/benchmark.h>

namespace
{
    juce::ScopedJuceInitialiser_GUI& gui()
    {
        static juce::ScopedJuceInitialiser_GUI initialiser;
        return initialiser;
    }

    /** A product's settings file of the given size in a folder of its own, removed afterwards. */
    struct LargeSettingsFile
    {
        LargeSettingsFile (int megabytes, bool cutBeforeItsEnd)
        {
            const juce::String head = R"({"ui": {"theme": "gruvbox", "themeMode": "dark"}, "padding": ")";
            const juce::String tail = "\"}";
            const auto padding = (size_t) megabytes * 1024 * 1024 - (size_t) (head.length() + tail.length());
            auto text = head + juce::String::repeatedString ("x", (int) padding) + tail;

            if (cutBeforeItsEnd)
                text = text.dropLastCharacters (2);

            file.getParentDirectory().createDirectory();
            file.replaceWithText (text, false, false, nullptr);
        }

        ~LargeSettingsFile()   { base.deleteRecursively(); }

        const juce::File base { juce::File::getSpecialLocation (juce::File::tempDirectory)
                                    .getChildFile ("sostra-bench-" + juce::Uuid().toString()) };
        const tavoli::SettingsKey key { "TAVOLI/Sostra", base };
        const juce::File file { tavoli::settings::settingsFile (key) };
    };

    void BM_ReadWholeSettingsFile (benchmark::State& state)
    {
        LargeSettingsFile settings ((int) state.range (0), state.range (1) != 0);

        for (auto _ : state)
            benchmark::DoNotOptimize (settings.file.loadFileAsString());
    }

    void BM_ThemeAttachmentLookAtUnchangedFile (benchmark::State& state)
    {
        gui();
        LargeSettingsFile settings ((int) state.range (0), state.range (1) != 0);
        juce::Component owner;
        tavoli::ThemeAttachment attachment (owner, settings.key);
        attachment.stopTimer();
        attachment.syncWithSharedTheme();   // the first look reads what is there

        for (auto _ : state)
            attachment.syncWithSharedTheme();
    }
}

// Arguments: the file's size in MB, and whether it is cut before its end.
BENCHMARK (BM_ReadWholeSettingsFile)->Args ({ 50, 0 })->Args ({ 20, 1 })->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_ThemeAttachmentLookAtUnchangedFile)->Args ({ 50, 0 })->Args ({ 20, 1 })->Unit (benchmark::kMicrosecond);
