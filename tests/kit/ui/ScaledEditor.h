#pragma once

#include "kit/settings/Settings.h"
#include "kit/ui/EditorScaling.h"
#include "support/NullProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace testing_scaling
{
    using testing_support::NullProcessor;

    /** An editor wired to the scaling as a product editor is: the scaling's constrainer
        installed, and the resize feedback first thing in resized. A host that insists on its
        own size is played by grantedSize. */
    class ScaledEditor : public juce::AudioProcessorEditor
    {
    public:
        static constexpr int logicalWidth = 460, logicalHeight = 378;

        static tavoli::EditorScaling::Options productOptions()
        {
            tavoli::EditorScaling::Options o;
            o.logicalWidth = logicalWidth;
            o.logicalHeight = logicalHeight;
            return o;
        }

        ScaledEditor (juce::AudioProcessor& p, const juce::String& settingsFolder,
                      tavoli::EditorScaling::Options options = productOptions())
            : juce::AudioProcessorEditor (p)
        {
            setConstrainer (&constrainer);
            setResizable (true, false);
            scaling = std::make_unique<tavoli::EditorScaling> (*this, constrainer, settingsFolder, options);
            addChildComponent (*scaling);
        }

        ~ScaledEditor() override
        {
            scaling.reset();
            setConstrainer (nullptr);
        }

        void resized() override
        {
            if (scaling != nullptr)
                scaling->editorResized();

            if (! grantedSize.isEmpty() && getBounds().getWidth() != grantedSize.getWidth())
                setSize (grantedSize.getWidth(), grantedSize.getHeight());
        }

        /** A drag of the resize corner to this size, as the corner drives the constrainer. */
        void dragCornerTo (int width, int height)
        {
            constrainer.resizeStart();
            constrainer.setBoundsForComponent (this, getBounds().withSize (width, height), false, false, true, true);
            constrainer.resizeEnd();
        }

        tavoli::EditorScaling::Constrainer constrainer;
        std::unique_ptr<tavoli::EditorScaling> scaling;
        juce::Rectangle<int> grantedSize;
    };

    /** A settings folder of its own for each test, under the test's home. */
    inline juce::String freshSettingsFolder()
    {
        return "TAVOLI/Test-" + juce::Uuid().toString();
    }

    inline juce::File settingsFileOf (const juce::String& folder)
    {
        return tavoli::settings::settingsFile (tavoli::SettingsKey (folder));
    }

    inline void writeSettingsText (const juce::String& folder, const juce::String& text)
    {
        const auto file = settingsFileOf (folder);
        file.getParentDirectory().createDirectory();
        file.replaceWithText (text, false, false, nullptr);
    }
}
