#pragma once

#include "editor/TenuvoEditor.h"
#include "kit/settings/Settings.h"
#include "plugin/ProductIdentity.h"
#include "processor/TenuvoProcessor.h"

#include <functional>
#include <memory>

namespace testing_editor
{
    /** The product's settings file, which every editor of the test process shares. */
    inline juce::File productSettingsFile()
    {
        return tavoli::settings::settingsFile (tavoli::SettingsKey (ProductIdentity::settingsFolder));
    }

    /** A prepared processor whose engine the tests feed with MIDI, and its editor. By default
        each harness starts from a fresh settings file in which the welcome card was seen, so
        that no card covers the editor and no size or theme of an earlier test is stored. */
    struct Harness
    {
        struct Options
        {
            bool freshSettings = true;
            bool welcomeSeen = true;
            juce::String serviceBase;   // empty: the build's service base
        };

        Harness() : Harness (Options()) {}

        explicit Harness (Options options)
            : processor (makeProcessor (options))
        {
            processor->prepareToPlay (48000.0, 256);
        }

        static std::unique_ptr<TenuvoProcessor> makeProcessor (const Options& options)
        {
            if (options.freshSettings)
                productSettingsFile().deleteFile();

            auto p = options.serviceBase.isEmpty() ? std::make_unique<TenuvoProcessor>()
                                                   : std::make_unique<TenuvoProcessor> (options.serviceBase);

            if (options.welcomeSeen)
                p->getTelemetry().markWelcomeShown();

            return p;
        }

        TenuvoEditor& openEditor()
        {
            editor.reset (dynamic_cast<TenuvoEditor*> (processor->createEditor()));
            return *editor;
        }

        /** One block of MIDI through the processor; messages are (bytes, sample position). */
        void play (const juce::MidiBuffer& events, int numSamples = 256)
        {
            juce::AudioBuffer<float> audio (processor->getTotalNumOutputChannels(), numSamples);
            auto midi = events;
            processor->processBlock (audio, midi);
        }

        void holdNotes (std::initializer_list<int> notes, int channel = 1)
        {
            juce::MidiBuffer midi;
            for (auto n : notes)
                midi.addEvent (juce::MidiMessage::noteOn (channel, n, (juce::uint8) 100), 0);
            play (midi);
        }

        /** A note released and struck again inside the hold window: one cancelled release. */
        void restrike (int note, int channel = 1)
        {
            juce::MidiBuffer midi;
            midi.addEvent (juce::MidiMessage::noteOff (channel, note, (juce::uint8) 64), 0);
            midi.addEvent (juce::MidiMessage::noteOn (channel, note, (juce::uint8) 100), 10);
            play (midi);
        }

        std::unique_ptr<TenuvoProcessor> processor;
        std::unique_ptr<TenuvoEditor> editor;
    };

    /** Depth-first search of a component tree. */
    template <typename Type = juce::Component>
    Type* find (juce::Component& root, std::function<bool (Type&)> matches = [] (Type&) { return true; })
    {
        for (auto* child : root.getChildren())
        {
            if (auto* c = dynamic_cast<Type*> (child); c != nullptr && matches (*c))
                return c;

            if (auto* inner = find<Type> (*child, matches))
                return inner;
        }

        return nullptr;
    }

    inline juce::Label* findLabel (juce::Component& root, const juce::String& text)
    {
        return find<juce::Label> (root, [&] (juce::Label& l) { return l.getText() == text; });
    }

    inline juce::Button* findButton (juce::Component& root, const juce::String& name)
    {
        return find<juce::Button> (root, [&] (juce::Button& b) { return b.getName() == name; });
    }

    /** A click's effect without the message loop: the state flips, then onClick runs. */
    inline void clickNow (juce::Button& button)
    {
        if (button.getClickingTogglesState())
            button.setToggleState (! button.getToggleState(), juce::dontSendNotification);

        if (button.onClick)
            button.onClick();
    }

    /** The whole editor painted through its peerless paint path, as a software image. */
    inline juce::Image render (juce::Component& editor)
    {
        juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true, juce::SoftwareImageType());
        juce::Graphics g (image);
        editor.paintEntireComponent (g, true);
        return image;
    }
}
