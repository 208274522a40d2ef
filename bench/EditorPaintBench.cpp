// One editor frame as the 30 Hz timer produces it: a status tick, then a full repaint of the
// editor into a software image, at 1x and 2x; beside it the floor of clearing the same image.
// The editor is painted as it shows once the welcome was seen, and under the open welcome card
// as it shows at a first opening. The home folder is a temporary one (BenchMain.cpp), so the
// figures never depend on the machine's own settings.
#include "editor/TenuvoEditor.h"
#include "kit/settings/Settings.h"
#include "kit/ui/WelcomeDialog.h"
#include "plugin/ProductIdentity.h"
#include "processor/TenuvoProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
    juce::ScopedJuceInitialiser_GUI& gui()
    {
        static juce::ScopedJuceInitialiser_GUI initialiser;
        return initialiser;
    }

    juce::Image imageFor (int scale)
    {
        return juce::Image (juce::Image::ARGB, 460 * scale, 378 * scale, true, juce::SoftwareImageType());
    }

    void BM_ClearImage (benchmark::State& state)
    {
        auto image = imageFor ((int) state.range (0));

        for (auto _ : state)
        {
            juce::Graphics g (image);
            g.fillAll (juce::Colour (0xff1e1e2e));
            benchmark::DoNotOptimize (image.getPixelData());
        }
    }

    void paintFrames (benchmark::State& state, bool welcomeSeen)
    {
        gui();
        const auto scale = (int) state.range (0);

        // A fresh settings file: the welcome card shows at opening until it is marked seen.
        tavoli::settings::settingsFile (tavoli::SettingsKey (ProductIdentity::settingsFolder)).deleteFile();

        TenuvoProcessor processor;
        processor.prepareToPlay (48000.0, 256);

        if (welcomeSeen)
            processor.getTelemetry().markWelcomeShown();

        // A chord held, one of its notes carried over a loop restart: dots and a pulse.
        juce::MidiBuffer midi;
        for (int note : { 48, 60, 64, 67, 71, 74 })
            midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
        midi.addEvent (juce::MidiMessage::noteOff (1, 60, (juce::uint8) 64), 100);
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 110);
        juce::AudioBuffer<float> audio (processor.getTotalNumOutputChannels(), 256);
        processor.processBlock (audio, midi);

        std::unique_ptr<TenuvoEditor> editor (dynamic_cast<TenuvoEditor*> (processor.createEditor()));
        editor->setSize (460 * scale, 378 * scale);

        if (editor->getWelcomeDialog()->isVisible() == welcomeSeen)
        {
            state.SkipWithError (welcomeSeen ? "the welcome card covers the editor" : "the welcome card is not open");
            return;
        }

        auto image = imageFor (scale);

        for (auto _ : state)
        {
            editor->timerCallback();
            juce::Graphics g (image);
            editor->paintEntireComponent (g, true);
            benchmark::DoNotOptimize (image.getPixelData());
        }
    }

    void BM_EditorFrame (benchmark::State& state)
    {
        paintFrames (state, true);
    }

    void BM_EditorFrameUnderTheWelcomeCard (benchmark::State& state)
    {
        paintFrames (state, false);
    }
}

BENCHMARK (BM_ClearImage)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_EditorFrame)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_EditorFrameUnderTheWelcomeCard)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);
