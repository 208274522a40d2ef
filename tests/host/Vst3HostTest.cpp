// Loads the built Sostra.vst3 bundle the way a host does and drives it through the VST3
// boundary: the raw factory, then JUCE's VST3 hosting.
#include "support/LocalHttpServer.h"
#include "support/Midi.h"
#include "support/ScreenCapture.h"
#include "support/ShownWindow.h"

#if JUCE_LINUX
 #include "ServiceRedirect.h"
#endif

#include "HostWindow.h"

#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>

#include <juce_audio_processors/juce_audio_processors.h>
#include <pluginterfaces/base/ipluginbase.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <tuple>

using namespace testing_midi;

namespace
{
    // The module's own binary, inside the bundle's Contents/<architecture> folder.
    juce::File moduleBinary()
    {
        return juce::File (SOSTRA_VST3_BINARY);
    }

    juce::File bundle()
    {
        return moduleBinary().getParentDirectory().getParentDirectory().getParentDirectory();
    }

    // JUCE 7's Windows hosting opens the inner module; elsewhere it takes the bundle.
    juce::String pluginPath()
    {
       #if JUCE_WINDOWS
        return moduleBinary().getFullPathName();
       #else
        return bundle().getFullPathName();
       #endif
    }

    /** The module loaded by hand, its entry function called, its factory held. */
    struct RawModule
    {
        juce::DynamicLibrary library;
        Steinberg::IPluginFactory* factory = nullptr;

        RawModule()
        {
            if (! library.open (moduleBinary().getFullPathName()))
                return;

           #if JUCE_WINDOWS
            using Entry = bool (*)();
            auto entry = (Entry) library.getFunction ("InitDll");
            if (entry == nullptr || ! entry())
                return;
           #else
            using Entry = bool (*) (void*);
            auto entry = (Entry) library.getFunction ("ModuleEntry");
            if (entry == nullptr || ! entry (library.getNativeHandle()))
                return;
           #endif

            if (auto getFactory = (GetFactoryProc) library.getFunction ("GetPluginFactory"))
                factory = getFactory();
        }

        ~RawModule()
        {
            if (factory != nullptr)
                factory->release();

           #if JUCE_WINDOWS
            if (auto exit = (bool (*)()) library.getFunction ("ExitDll"))
                exit();
           #else
            if (auto exit = (bool (*)()) library.getFunction ("ModuleExit"))
                exit();
           #endif
        }
    };

    std::unique_ptr<juce::PluginDescription> describe()
    {
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, pluginPath());

        if (found.size() != 1)
            return {};

        return std::make_unique<juce::PluginDescription> (*found[0]);
    }

    std::unique_ptr<juce::AudioPluginInstance> instantiate (const juce::PluginDescription& description)
    {
        juce::VST3PluginFormat format;
        juce::String error;
        auto instance = format.createInstanceFromDescription (description, 48000.0, 2048, error);
        EXPECT_TRUE (instance != nullptr) << error;
        return instance;
    }

    juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& instance, const juce::String& name)
    {
        for (auto* p : instance.getParameters())
            if (p->getName (64) == name)
                return p;

        return nullptr;
    }

    std::vector<Event> processBlock (juce::AudioPluginInstance& instance, const std::vector<Event>& in,
                                     int numSamples = 2048, float audioFill = 0.0f)
    {
        juce::AudioBuffer<float> audio (instance.getTotalNumOutputChannels(), numSamples);

        for (int ch = 0; ch < audio.getNumChannels(); ++ch)
            juce::FloatVectorOperations::fill (audio.getWritePointer (ch), audioFill, numSamples);

        auto midi = toBuffer (in);
        instance.processBlock (audio, midi);
        EXPECT_EQ (audio.getMagnitude (0, numSamples), 0.0f);
        return toEvents (midi);
    }

    /** True when the screen shows more than the host window's black backdrop: the plug-in's
        view has painted its background and its controls. */
    bool showsPaintedView (const juce::Image& shot)
    {
        if (! shot.isValid())
            return false;

        std::map<juce::uint32, int> colours;

        for (int y = 0; y < shot.getHeight(); ++y)
            for (int x = 0; x < shot.getWidth(); ++x)
                ++colours[shot.getPixelAt (x, y).getARGB()];

        const auto black = colours[juce::Colours::black.getARGB()];
        return colours.size() > 2 && black < shot.getWidth() * shot.getHeight() / 2;
    }

    class Vst3Host : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            ASSERT_TRUE (bundle().isDirectory()) << bundle().getFullPathName();
            description = describe();
            ASSERT_NE (description, nullptr);
        }

        std::unique_ptr<juce::PluginDescription> description;
    };
}

TEST (Vst3Module, FactoryDescribesTwoSostraClasses)
{
    RawModule module;
    ASSERT_NE (module.factory, nullptr);

    Steinberg::PFactoryInfo info;
    ASSERT_EQ (module.factory->getFactoryInfo (&info), Steinberg::kResultOk);
    EXPECT_STREQ (info.vendor, "TAVOLI");
    EXPECT_STREQ (info.url, "");
    EXPECT_STREQ (info.email, "");

    ASSERT_EQ (module.factory->countClasses(), 2);

    Steinberg::IPluginFactory2* factory2 = nullptr;
    ASSERT_EQ (module.factory->queryInterface (Steinberg::IPluginFactory2::iid, (void**) &factory2), Steinberg::kResultOk);

    int components = 0, controllers = 0;

    for (Steinberg::int32 i = 0; i < 2; ++i)
    {
        Steinberg::PClassInfo2 c;
        ASSERT_EQ (factory2->getClassInfo2 (i, &c), Steinberg::kResultOk);
        EXPECT_STREQ (c.name, "Sostra");
        EXPECT_STREQ (c.version, "1.3.7");
        EXPECT_EQ (std::string (c.cid + 8, 8), "TvliSstr");

        if (std::string (c.category) == "Audio Module Class")
        {
            ++components;
            EXPECT_STREQ (c.subCategories, "Instrument|Tools");
        }
        else
        {
            ++controllers;
            EXPECT_STREQ (c.category, "Component Controller Class");
        }
    }

    EXPECT_EQ (components, 1);
    EXPECT_EQ (controllers, 1);
    factory2->release();
}

TEST_F (Vst3Host, DescriptionAndParameter)
{
    EXPECT_EQ (description->name, "Sostra");
    EXPECT_EQ (description->manufacturerName, "TAVOLI");
    EXPECT_EQ (description->version, "1.3.7");
    EXPECT_EQ (description->category, "Instrument|Tools");
    EXPECT_EQ (description->pluginFormatName, "VST3");

    auto instance = instantiate (*description);
    ASSERT_NE (instance, nullptr);
    EXPECT_EQ (instance->getName(), "Sostra");
    EXPECT_TRUE (instance->acceptsMidi());
    EXPECT_TRUE (instance->producesMidi());

    auto* enabled = findParameter (*instance, "Enabled");
    ASSERT_NE (enabled, nullptr);
    EXPECT_EQ (enabled->getValue(), 1.0f);
    EXPECT_EQ (enabled->getDefaultValue(), 1.0f);
}

TEST_F (Vst3Host, OneSilentStereoOutput)
{
    auto instance = instantiate (*description);
    ASSERT_NE (instance, nullptr);
    EXPECT_EQ (instance->getBusCount (true), 0);
    ASSERT_EQ (instance->getBusCount (false), 1);
    EXPECT_EQ (instance->getChannelCountOfBus (false, 0), 2);
    EXPECT_EQ (instance->getBus (false, 0)->getName(), "Output");

    instance->prepareToPlay (48000.0, 2048);
    processBlock (*instance, { noteOn (1, 60, 100, 0) }, 2048, 0.5f);
    instance->releaseResources();
}

TEST_F (Vst3Host, StateRoundTripsIntoAFreshInstance)
{
    juce::MemoryBlock state;

    {
        auto instance = instantiate (*description);
        ASSERT_NE (instance, nullptr);
        instance->prepareToPlay (48000.0, 512);
        findParameter (*instance, "Enabled")->setValueNotifyingHost (0.0f);
        processBlock (*instance, {}, 512);
        instance->getStateInformation (state);
        instance->releaseResources();
    }

    auto fresh = instantiate (*description);
    ASSERT_NE (fresh, nullptr);
    EXPECT_EQ (findParameter (*fresh, "Enabled")->getValue(), 1.0f);
    fresh->setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (findParameter (*fresh, "Enabled")->getValue(), 0.0f);

    // Off means pass-through: a note-on and its note-off come straight back.
    fresh->prepareToPlay (48000.0, 512);
    EXPECT_EQ (processBlock (*fresh, { noteOn (1, 60, 100, 3), noteOff (1, 60, 0, 9) }, 512),
               (std::vector<Event> { noteOn (1, 60, 100, 3), noteOff (1, 60, 0, 9) }));
}

TEST_F (Vst3Host, LoopRestartThroughTheVst3Boundary)
{
    auto instance = instantiate (*description);
    ASSERT_NE (instance, nullptr);
    instance->prepareToPlay (48000.0, 2048);

    EXPECT_EQ (processBlock (*instance, { noteOn (1, 60, 100, 0) }), (std::vector<Event> { noteOn (1, 60, 100, 0) }));

    // The clip's last note-off (a velocity-0 note-on arrives as a note-off) and its first
    // note-on of the next pass, inside the hold: the instrument hears nothing.
    EXPECT_EQ (processBlock (*instance, { noteOn (1, 60, 0, 100), noteOn (1, 60, 90, 1540) }), std::vector<Event> {});

    // Without the re-strike the release comes 1440 samples late.
    EXPECT_EQ (processBlock (*instance, { noteOff (1, 60, 40, 1000) }), std::vector<Event> {});
    EXPECT_EQ (processBlock (*instance, {}), (std::vector<Event> { noteOff (1, 60, 40, 1000 + 1440 - 2048) }));

    // A controller reaches the plug-in as a MIDI-CC parameter, ahead of the notes at its offset:
    // All Notes Off releases the old note and then lets the new one through.
    processBlock (*instance, { noteOn (1, 64, 100, 0) });
    EXPECT_EQ (processBlock (*instance, { cc (1, 123, 0, 0), noteOn (1, 67, 100, 0) }),
               (std::vector<Event> { noteOff (1, 64, 0, 0), cc (1, 123, 0, 0), noteOn (1, 67, 100, 0) }));

    instance->releaseResources();
}

namespace
{
    /** A host's audio thread: blocks with notes through the instance until stopped. */
    class AudioThread : public juce::Thread
    {
    public:
        explicit AudioThread (juce::AudioPluginInstance& i) : juce::Thread ("Host audio"), instance (i)
        {
            instance.prepareToPlay (48000.0, 512);
            startThread();
        }

        ~AudioThread() override
        {
            stopThread (5000);
            instance.releaseResources();
        }

        void run() override
        {
            juce::AudioBuffer<float> audio (instance.getTotalNumOutputChannels(), 512);
            juce::MidiBuffer midi;

            for (int n = 0; ! threadShouldExit(); ++n)
            {
                audio.clear();
                midi.clear();
                midi.addEvent (n % 2 == 0 ? juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100)
                                          : juce::MidiMessage::noteOff (1, 60), 0);
                instance.processBlock (audio, midi);

                if (audio.getMagnitude (0, 512) != 0.0f)
                    ++noisyBlocks;

                ++blocks;
                juce::Thread::sleep (2);
            }
        }

        juce::AudioPluginInstance& instance;
        std::atomic<int> blocks { 0 }, noisyBlocks { 0 };
    };
}

// The full editor, with its kit parts, opens and closes in a window while the audio thread
// processes blocks, three times over.
TEST_F (Vst3Host, EditorOpensInAWindowAndClosesWhileBlocksAreProcessed)
{
    auto instance = instantiate (*description);
    ASSERT_NE (instance, nullptr);
    ASSERT_TRUE (instance->hasEditor());

    AudioThread audio (*instance);

    for (int opening = 0; opening < 3; ++opening)
    {
        SCOPED_TRACE ("opening " + juce::String (opening));
        const auto blocksBefore = audio.blocks.load();

        {
            // As a host shows it: the editor as the content of a window on the desktop.
            juce::DocumentWindow window ("Sostra", juce::Colours::black, juce::DocumentWindow::closeButton);
            auto* editor = instance->createEditorIfNeeded();
            ASSERT_NE (editor, nullptr);
            window.setContentOwned (editor, true);
            window.setTopLeftPosition (40, 40);
            window.setVisible (true);

            // Painting is asynchronous; the guard only stops a view that never paints from hanging.
            juce::Image shot;

            for (int i = 0; i < 100 && ! showsPaintedView (shot); ++i)
            {
                juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
                shot = testing_screen::capture (editor->getScreenBounds());
            }

            // Kept beside the test binary for a person to look at.
            if (opening == 0 && shot.isValid())
                if (auto out = juce::File::getCurrentWorkingDirectory().getChildFile ("Vst3HostEditor.png").createOutputStream())
                    if (out->setPosition (0) && out->truncate().wasOk())
                        juce::PNGImageFormat().writeImageToStream (shot, *out);

            // The plug-in's view is attached inside the window, gave the host its size and paints.
            ASSERT_NE (window.getPeer(), nullptr);
            EXPECT_EQ (editor->getNumChildComponents(), 1);
            EXPECT_GT (editor->getWidth(), 10);
            EXPECT_GT (editor->getHeight(), 10);
            EXPECT_TRUE (showsPaintedView (shot));
            EXPECT_EQ (instance->getActiveEditor(), editor);

            // Let the editor's delayed requests and timers run while it is open.
            juce::MessageManager::getInstance()->runDispatchLoopUntil (300 + 100 * opening);
        }

        EXPECT_EQ (instance->getActiveEditor(), nullptr);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        EXPECT_GT (audio.blocks.load(), blocksBefore) << "blocks went on while the editor was open";
    }

    EXPECT_EQ (audio.noisyBlocks.load(), 0);
}

namespace
{
    /** What the shared code paints headless for the states the tests click the plug-in's
        window through (tests/host/EditorPictures.cpp), and where the clicks go. */
    struct PredictedPictures
    {
        juce::Image welcome, main, help, support, supportTyped;
        juce::Point<int> continueCentre, helpCentre, enabledCentre, emailCentre, themeCentre, displayCentre;

        bool load()
        {
            const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                    .getChildFile ("editor-pictures-" + juce::Uuid().toString());
            juce::ChildProcess painter;

            if (! painter.start (juce::StringArray { SOSTRA_EDITOR_PICTURES, folder.getFullPathName() }))
                return false;

            const auto output = painter.readAllProcessOutput();
            const auto exitCode = painter.getExitCode();
            EXPECT_EQ (exitCode, 0u) << output;

            welcome = juce::ImageFileFormat::loadFrom (folder.getChildFile ("welcome.png"));
            main = juce::ImageFileFormat::loadFrom (folder.getChildFile ("main.png"));
            help = juce::ImageFileFormat::loadFrom (folder.getChildFile ("help.png"));
            support = juce::ImageFileFormat::loadFrom (folder.getChildFile ("support.png"));
            supportTyped = juce::ImageFileFormat::loadFrom (folder.getChildFile ("supportTyped.png"));
            const auto points = juce::JSON::parse (folder.getChildFile ("points.json"));
            folder.deleteRecursively();

            const auto pointOf = [&] (const char* name)
            {
                const auto p = points.getProperty (name, {});
                return juce::Point<int> ((int) p[0], (int) p[1]);
            };

            continueCentre = pointOf ("continue");
            helpCentre = pointOf ("help");
            enabledCentre = pointOf ("enabled");
            emailCentre = pointOf ("email");
            themeCentre = pointOf ("theme");
            displayCentre = pointOf ("display");
            return exitCode == 0 && welcome.isValid() && main.isValid() && help.isValid() && support.isValid()
                && supportTyped.isValid() && ! continueCentre.isOrigin();
        }
    };

    bool close (juce::Colour a, juce::Colour b)
    {
        constexpr int tolerance = 24;
        return std::abs (a.getRed() - b.getRed()) <= tolerance
            && std::abs (a.getGreen() - b.getGreen()) <= tolerance
            && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
    }

    /** Where the pictures of two states differ, the share of pixels that a capture shows as in
        the second: 1 when the screen shows the second state wherever the two differ. */
    double showsTheChange (const juce::Image& shot, const juce::Image& from, const juce::Image& to)
    {
        if (! shot.isValid() || shot.getBounds() != to.getBounds() || from.getBounds() != to.getBounds())
            return 0.0;

        int changed = 0, shown = 0;

        for (int y = 0; y < to.getHeight(); ++y)
            for (int x = 0; x < to.getWidth(); ++x)
                if (const auto expected = to.getPixelAt (x, y); ! close (from.getPixelAt (x, y), expected))
                {
                    ++changed;

                    if (close (shot.getPixelAt (x, y), expected))
                        ++shown;
                }

        return changed > 0 ? (double) shown / changed : 0.0;
    }

    juce::Image black (const juce::Image& like)
    {
        juce::Image image (juce::Image::RGB, like.getWidth(), like.getHeight(), true);
        image.clear (image.getBounds(), juce::Colours::black);
        return image;
    }

    void keep (const juce::Image& shot, const juce::String& name)
    {
        if (shot.isValid())
            if (auto out = juce::File::getCurrentWorkingDirectory().getChildFile (name).createOutputStream())
                if (out->setPosition (0) && out->truncate().wasOk())
                    juce::PNGImageFormat().writeImageToStream (shot, *out);
    }

    /** The product's settings file, which the plug-in in this process reads and writes. */
    juce::File productSettings()
    {
        return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                   .getChildFile ("TAVOLI").getChildFile ("Sostra").getChildFile ("settings.json");
    }

    /** The renderer choice for the plug-in's editors opened in this scope. */
    struct ScopedRendererChoice
    {
        explicit ScopedRendererChoice (const char* value)   { set (value); }
        ~ScopedRendererChoice()                             { set ("0"); }

        static void set (const char* value)
        {
           #if JUCE_WINDOWS
            _putenv_s ("TAVOLI_OPENGL", value);
           #else
            ::setenv ("TAVOLI_OPENGL", value, 1);
           #endif
        }
    };

    /** The plug-in's editor shown in a window on the display, as a host shows it. */
    struct OpenEditor
    {
        explicit OpenEditor (juce::AudioPluginInstance& instance)
            : editor (instance.createEditorIfNeeded())
        {
            if (editor != nullptr)
                window = std::make_unique<testing_window::ShownWindow> (*editor);
        }

        ~OpenEditor()
        {
            window.reset();
            editor.reset();
            message_pump::run (50);
        }

        juce::Image capture() const
        {
            return testing_screen::capture (window->screenBounds (*editor));
        }

        /** Captures until the screen shows what the condition wants, up to the time-out. */
        template <typename Condition>
        bool captureUntil (juce::Image& shot, Condition&& shows, int timeoutMs = 10000)
        {
            return message_pump::until ([&]
            {
                message_pump::run (50);
                shot = capture();
                return shows (shot);
            }, timeoutMs);
        }

        /** A real click on a point of the plug-in's view, then the pointer goes out of the
            window, so that no hover or tooltip stays on the pictures. */
        bool clickAt (juce::Point<int> point)
        {
            const auto ok = testing_input::click (window->onScreen (*editor, point));
            const auto away = window->screenBounds (*editor).getBottomRight() + juce::Point<int> (60, 60);
            return testing_input::moveTo (away) && ok;
        }

        std::unique_ptr<juce::AudioProcessorEditor> editor;
        std::unique_ptr<testing_window::ShownWindow> window;
    };

    constexpr double mostPixels = 0.9;
}

// Real clicks change what the plug-in's window shows, and the screen shows each new state where
// the headless pictures of the shared code say it differs from the one before: the welcome card
// goes with Continue, the help panel comes with "?". (JUCE's Windows windows show a repaint
// only at a vertical blank, which never comes under wine: there the editor flushes them itself.)
TEST_F (Vst3Host, ClicksChangeTheEditorOnScreenAsItsHeadlessPicturesPredict)
{
    PredictedPictures pictures;
    ASSERT_TRUE (pictures.load());

    productSettings().deleteFile();   // a first use: the welcome card shows
    auto instance = instantiate (*description);
    ASSERT_NE (instance, nullptr);
    OpenEditor open (*instance);
    ASSERT_NE (open.editor, nullptr);
    ASSERT_TRUE (open.window->waitUntilShowing());
    ASSERT_EQ (open.editor->getLocalBounds(), pictures.welcome.getBounds());

    juce::Image shot;
    const auto shows = [&] (const juce::Image& from, const juce::Image& to)
    {
        return [&] (const juce::Image& s) { return showsTheChange (s, from, to) >= mostPixels; };
    };

    EXPECT_TRUE (open.captureUntil (shot, shows (pictures.main, pictures.welcome)))
        << "the first frame: " << showsTheChange (shot, pictures.main, pictures.welcome);
    keep (shot, "Vst3HostEditorWelcome.png");

    ASSERT_TRUE (open.clickAt (pictures.continueCentre));
    EXPECT_TRUE (open.captureUntil (shot, shows (pictures.welcome, pictures.main)))
        << "after Continue: " << showsTheChange (shot, pictures.welcome, pictures.main);
    keep (shot, "Vst3HostEditorAfterContinue.png");

    ASSERT_TRUE (open.clickAt (pictures.helpCentre));
    EXPECT_TRUE (open.captureUntil (shot, shows (pictures.main, pictures.help)))
        << "after ?: " << showsTheChange (shot, pictures.main, pictures.help);
    keep (shot, "Vst3HostEditorHelp.png");
}

// With OpenGL chosen, the editor shows itself within seconds: where OpenGL cannot show it, the
// editor renders in software instead of keeping a black window.
TEST_F (Vst3Host, WithOpenGLChosenTheEditorShowsWithinSeconds)
{
    PredictedPictures pictures;
    ASSERT_TRUE (pictures.load());

    productSettings().deleteFile();
    const ScopedRendererChoice openGL ("1");
    auto instance = instantiate (*description);
    ASSERT_NE (instance, nullptr);
    OpenEditor open (*instance);
    ASSERT_NE (open.editor, nullptr);
    ASSERT_TRUE (open.window->waitUntilShowing());

    juce::Image shot;
    const auto painted = [&] (const juce::Image& s) { return showsTheChange (s, black (pictures.welcome), pictures.welcome) >= mostPixels; };
    EXPECT_TRUE (open.captureUntil (shot, painted, 5000)) << showsTheChange (shot, black (pictures.welcome), pictures.welcome);
    keep (shot, "Vst3HostEditorOpenGL.png");
}

namespace
{
    /** The plug-in's component and edit controller made from the raw factory and connected to
        each other, and the controller's editor view, as a host that is not JUCE makes them. */
    struct RawEditor
    {
        explicit RawEditor (Steinberg::IPluginFactory& factory)
        {
            using namespace Steinberg;

            for (int32 i = 0; i < factory.countClasses() && component == nullptr; ++i)
            {
                PClassInfo info;

                if (factory.getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0)
                    factory.createInstance (info.cid, Vst::IComponent::iid, (void**) &component);
            }

            TUID controllerId {};

            if (component == nullptr || component->initialize (nullptr) != kResultOk
                || component->getControllerClassId (controllerId) != kResultOk
                || factory.createInstance (controllerId, Vst::IEditController::iid, (void**) &controller) != kResultOk
                || controller->initialize (nullptr) != kResultOk)
                return;

            component->queryInterface (Vst::IConnectionPoint::iid, (void**) &componentPoint);
            controller->queryInterface (Vst::IConnectionPoint::iid, (void**) &controllerPoint);

            if (componentPoint == nullptr || controllerPoint == nullptr)
                return;

            componentPoint->connect (controllerPoint);
            controllerPoint->connect (componentPoint);
            view = controller->createView (Vst::ViewType::kEditor);
        }

        ~RawEditor()
        {
            if (view != nullptr)
            {
                detach();
                view->release();
            }

            if (componentPoint != nullptr && controllerPoint != nullptr)
            {
                componentPoint->disconnect (controllerPoint);
                controllerPoint->disconnect (componentPoint);
            }

            for (auto* point : { componentPoint, controllerPoint })
                if (point != nullptr)
                    point->release();

            if (controller != nullptr)
            {
                controller->terminate();
                controller->release();
            }

            if (component != nullptr)
            {
                component->terminate();
                component->release();
            }
        }

        /** As a host attaches a view: its frame first, then its window. */
        bool attachTo (HostWindow& host)
        {
            if (view == nullptr)
                return false;

            if (auto* frame = host.frame())
                view->setFrame (frame);

            if (view->attached (host.nativeHandle(), HostWindow::platformType()) != Steinberg::kResultOk)
                return false;

            attached = true;
            return true;
        }

        /** As a host removes a view, while its window is still there. */
        void detach()
        {
            if (attached)
                view->removed();

            view->setFrame (nullptr);
            attached = false;
        }

        juce::Rectangle<int> size() const
        {
            Steinberg::ViewRect r;
            return view != nullptr && view->getSize (&r) == Steinberg::kResultOk ? juce::Rectangle<int> (r.getWidth(), r.getHeight())
                                                                                : juce::Rectangle<int>();
        }

        /** The normalised value of the parameter so named, as the host reads it. */
        std::optional<double> parameter (const char* name) const
        {
            for (Steinberg::int32 i = 0; controller != nullptr && i < controller->getParameterCount(); ++i)
            {
                Steinberg::Vst::ParameterInfo info {};

                if (controller->getParameterInfo (i, info) == Steinberg::kResultOk
                    && juce::String (juce::CharPointer_UTF16 ((const juce::CharPointer_UTF16::CharType*) info.title)) == name)
                    return controller->getParamNormalized (info.id);
            }

            return {};
        }

        Steinberg::Vst::IComponent* component = nullptr;
        Steinberg::Vst::IEditController* controller = nullptr;
        Steinberg::Vst::IConnectionPoint* componentPoint = nullptr;
        Steinberg::Vst::IConnectionPoint* controllerPoint = nullptr;
        Steinberg::IPlugView* view = nullptr;
        bool attached = false;
    };

    /** What reached the host, for a failure message. */
    std::string keysOf (const HostWindow& host)
    {
        std::string text = "the host saw:";

        for (const auto& k : host.keys())
            text += std::string (k.kind == HostWindow::Key::Kind::down ? " down " : k.kind == HostWindow::Key::Kind::up ? " up " : " char ")
                  + (k.ctrl ? "ctrl+" : "") + std::to_string (k.code);

        return host.keys().empty() ? "the host saw no key" : text;
    }

   #if JUCE_WINDOWS
    // Windows also sends a key's character as a message of its own.
    constexpr bool charactersAreMessages = true;

    // Windows gives a key to the focused window, the host's, wherever the pointer is.
    constexpr bool keysFollowThePointer = false;

    // Wine repeats no key that SendInput holds down.
    constexpr bool heldKeysRepeat = false;
   #else
    constexpr bool charactersAreMessages = false;

    // X gives a key to the window under the pointer inside the focused window: the plug-in's.
    constexpr bool keysFollowThePointer = true;

    constexpr bool heldKeysRepeat = true;
   #endif

    /** The share of pixels that two captures show alike. */
    double alike (const juce::Image& a, const juce::Image& b)
    {
        if (! a.isValid() || a.getBounds() != b.getBounds())
            return 0.0;

        int same = 0;

        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (close (a.getPixelAt (x, y), b.getPixelAt (x, y)))
                    ++same;

        return (double) same / (a.getWidth() * a.getHeight());
    }

    using KeysParam = std::tuple<std::string, HostWindow::Toolkit>;

    class Vst3HostKeys : public Vst3Host,
                         public ::testing::WithParamInterface<KeysParam>
    {
    protected:
        static bool openGL()   { return std::get<0> (GetParam()) == "1"; }
    };
}

// In a host's own window (made with Xlib or GTK3 on Linux, Win32 on Windows, not JUCE), with
// real key presses, every key goes to one place: the plug-in when one of its controls uses it,
// else the host, which gets the key going down and up (and on Windows its character) exactly
// once. Keys reach the plug-in's window with the pointer over it and no click (on Linux), and
// after a click in it. With software rendering and OpenGL (which wine does not offer: there the
// plug-in renders in software either way).
TEST_P (Vst3HostKeys, EveryKeyGoesEitherToTheEditorOrToTheHostOnce)
{
    using Kind = HostWindow::Key::Kind;
    const ScopedRendererChoice renderer (std::get<0> (GetParam()).c_str());
    const auto toolkit = std::get<1> (GetParam());

    PredictedPictures pictures;
    ASSERT_TRUE (pictures.load());
    ASSERT_FALSE (pictures.enabledCentre.isOrigin());
    ASSERT_FALSE (pictures.emailCentre.isOrigin());
    productSettings().deleteFile();   // a first use: the welcome card shows, and Continue takes it away

    RawModule raw;
    ASSERT_NE (raw.factory, nullptr);

    HostWindow host (toolkit, pictures.welcome.getBounds().withPosition (60, 60));
    ASSERT_NE (host.nativeHandle(), nullptr) << "the host's window did not show";

    {
        RawEditor plugin (*raw.factory);
        ASSERT_NE (plugin.view, nullptr) << "no editor view";
        ASSERT_EQ (plugin.size(), pictures.welcome.getBounds());
        ASSERT_TRUE (plugin.attachTo (host));

        const auto origin = host.clientOrigin();
        const auto screenArea = plugin.size() + origin;
        const auto capture = [&] { return testing_screen::capture (screenArea); };

        const auto showsWhen = [&] (auto&& condition)
        {
            return host.until ([&]
            {
                host.run (50);
                return condition (capture());
            }, 10000);
        };

        const auto shows = [&] (const juce::Image& from, const juce::Image& to)
        {
            return showsWhen ([&] (const juce::Image& shot) { return showsTheChange (shot, from, to) >= mostPixels; });
        };

        // A real click, then the pointer leaves the view, so that no hover stays on the pictures.
        const auto click = [&] (juce::Point<int> p)
        {
            const auto ok = testing_input::click (origin + p);
            host.run (100);
            return testing_input::moveTo (screenArea.getBottomRight() + juce::Point<int> (40, 40)) && ok;
        };

        const auto press = [&] (const char* key, const char* modifier = nullptr)
        {
            const auto ok = modifier != nullptr ? testing_input::pressKey (key, modifier) : testing_input::pressKey (key);
            host.run (150);
            return ok;
        };

        // The key went down and up at the host (with its character on Windows), once each: a
        // doubled Space would start and stop the transport.
        const auto reachesTheHostOnce = [&] (int code, std::optional<int> character, bool withCtrl = false)
        {
            const auto expectsCharacter = charactersAreMessages && character.has_value();
            const auto seen = host.until ([&]
            {
                return host.count (Kind::down, code, withCtrl) > 0 && host.count (Kind::up, code) > 0
                    && (! expectsCharacter || host.count (Kind::character, *character) > 0);
            }, 3000);

            host.run (300);
            return seen && host.count (Kind::down, code) == 1 && host.count (Kind::up, code) == 1
                && (! expectsCharacter || host.count (Kind::character, *character) == 1);
        };

        const auto enabled = [&] { return plugin.parameter ("Enabled").value_or (-1.0); };

        ASSERT_TRUE (shows (pictures.main, pictures.welcome)) << "the plug-in's view did not show";

        if (keysFollowThePointer)
        {
            SCOPED_TRACE ("pointer over the view, no click");
            ASSERT_TRUE (testing_input::moveTo (screenArea.getCentre()));
            host.run (100);
            host.forgetKeys();
            ASSERT_TRUE (press ("space"));
            EXPECT_TRUE (reachesTheHostOnce (HostWindow::space, ' ')) << keysOf (host);

        }

        ASSERT_TRUE (click (pictures.continueCentre));
        ASSERT_TRUE (shows (pictures.welcome, pictures.main)) << "the welcome card did not go";

        {
            SCOPED_TRACE ("after a click on \"Enabled\"");
            ASSERT_EQ (enabled(), 1.0);
            ASSERT_TRUE (click (pictures.enabledCentre));
            ASSERT_TRUE (host.until ([&] { return enabled() == 0.0; }, 5000)) << "the click did not bypass";

            for (auto [key, code, character] : { std::tuple { "space", HostWindow::space, ' ' },
                                                 std::tuple { "Return", HostWindow::returnKey, '\r' } })
            {
                SCOPED_TRACE (key);
                host.forgetKeys();
                ASSERT_TRUE (press (key));
                EXPECT_TRUE (reachesTheHostOnce (code, character)) << keysOf (host);
                EXPECT_EQ (enabled(), 0.0) << "the key pressed \"Enabled\"";
            }

            if (heldKeysRepeat)
            {
                // A held key repeats at the host as presses, and lets go once: X repeats it to
                // the plug-in's window as releases and presses at one time, and the host must
                // not see the key let go and struck again.
                SCOPED_TRACE ("a held key");
                host.forgetKeys();
                ASSERT_TRUE (testing_input::setKey ("a", true));
                host.run (1500);
                ASSERT_TRUE (testing_input::setKey ("a", false));
                host.until ([&] { return host.count (Kind::up, 'a') > 0; }, 3000);
                host.run (200);
                EXPECT_GE (host.count (Kind::down, 'a'), 3) << keysOf (host);
                EXPECT_EQ (host.count (Kind::up, 'a'), 1) << keysOf (host);
            }
        }

        {
            SCOPED_TRACE ("Tab to \"Enabled\", then Space");
            host.forgetKeys();

            // Theme, Display, "?", "Enabled".
            for (int i = 0; i < 4; ++i)
                ASSERT_TRUE (press ("Tab"));

            keep (capture(), juce::String ("Vst3HostKeysRing") + (openGL() ? "OpenGL" : "Software")
                                 + HostWindow::nameOf (toolkit) + ".png");

            ASSERT_TRUE (press ("space"));
            EXPECT_TRUE (host.until ([&] { return enabled() == 1.0; }, 3000)) << "Space did not press \"Enabled\"";
            host.run (200);
            EXPECT_TRUE (host.keys().empty()) << keysOf (host);

           #if JUCE_WINDOWS
            // A character with no key-down of its own (an input method's), which no control
            // uses, goes to the host as it is: not the key-down of a key the plug-in used.
            host.postCharacterToView (L'x');
            EXPECT_TRUE (host.until ([&] { return host.count (Kind::character, 'x') > 0; }, 3000)) << keysOf (host);
            host.run (200);
            EXPECT_EQ (host.keys().size(), 1u) << keysOf (host);
           #endif
        }

        {
            SCOPED_TRACE ("Tab, Shift+Tab and Escape in the help panel");
            ASSERT_TRUE (click (pictures.helpCentre));
            ASSERT_TRUE (shows (pictures.main, pictures.help)) << "the help panel did not open";
            host.forgetKeys();

            // Among the header's buttons, so that the panel's body stays where it is.
            ASSERT_TRUE (press ("Tab"));
            ASSERT_TRUE (press ("Tab"));
            ASSERT_TRUE (press ("Tab", "Shift_L"));
            ASSERT_TRUE (press ("Escape"));
            EXPECT_TRUE (shows (pictures.help, pictures.main)) << "Escape did not close the help panel";

            // Shift alone is the host's, as every modifier key alone is: its press and its
            // release, and nothing else.
            EXPECT_TRUE (reachesTheHostOnce (HostWindow::shift, std::nullopt)) << keysOf (host);
            EXPECT_EQ (host.keys().size(), 2u) << keysOf (host);
        }

        // The picker and the menu keep the keys they use; Escape cancels each, and the editor
        // shows as it was before it opened.
        for (auto [opener, centre] : { std::pair { "the theme picker", pictures.themeCentre },
                                       std::pair { "the Display menu", pictures.displayCentre } })
        {
            SCOPED_TRACE (opener);
            host.run (200);
            const auto before = capture();
            ASSERT_TRUE (click (centre));
            ASSERT_TRUE (showsWhen ([&] (const juce::Image& shot) { return alike (shot, before) < 0.99; })) << "it did not open";
            host.forgetKeys();
            ASSERT_TRUE (press ("Down"));
            ASSERT_TRUE (press ("Up"));
            ASSERT_TRUE (press ("Escape"));
            EXPECT_TRUE (showsWhen ([&] (const juce::Image& shot) { return alike (shot, before) > 0.995; }))
                << "Escape did not close it: " << alike (capture(), before);
            EXPECT_TRUE (host.keys().empty()) << keysOf (host);
        }

        {
            SCOPED_TRACE ("typing into the support form's address field");
            ASSERT_TRUE (click (pictures.helpCentre));
            ASSERT_TRUE (shows (pictures.main, pictures.help)) << "the help panel did not open";
            ASSERT_TRUE (click (pictures.emailCentre));
            ASSERT_TRUE (shows (pictures.help, pictures.support)) << "the support form did not open";
            host.forgetKeys();

            for (auto* key : { "k", "e", "y", "s", "space", "s", "t", "a", "y" })
                ASSERT_TRUE (press (key));

            EXPECT_TRUE (shows (pictures.support, pictures.supportTyped)) << "the field does not show what was typed";
            EXPECT_TRUE (host.keys().empty()) << keysOf (host);
        }

        {
            SCOPED_TRACE ("Ctrl+S, which the plug-in does not use");
            host.forgetKeys();
            ASSERT_TRUE (press ("s", "Control_L"));
            EXPECT_TRUE (reachesTheHostOnce (HostWindow::letterS, 0x13, true)) << keysOf (host);
        }

        // As hosts do: the view goes before the window it is in.
        plugin.detach();
        host.run (100);
    }

    host.run (100);
}

INSTANTIATE_TEST_SUITE_P (Hosts, Vst3HostKeys,
                          ::testing::Combine (::testing::Values (std::string ("0"), std::string ("1")), ::testing::ValuesIn (HostWindow::toolkits())),
                          [] (const auto& info)
                          {
                              return std::string (std::get<0> (info.param) == "0" ? "Software" : "OpenGL")
                                   + HostWindow::nameOf (std::get<1> (info.param));
                          });

#if JUCE_LINUX
namespace
{
    struct PlayingTransport : public juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setIsPlaying (true);
            return info;
        }
    };
}

// The host's name reaches the plug-in through JUCE's VST3 wrapper: with consent stored, five
// seconds of playing make the bundle send its heartbeat (to this test's server), and its DAW is
// this host's application name.
TEST_F (Vst3Host, HostNameReachesTheHeartbeat)
{
    LocalHttpServer server;
    service_redirect::setTarget (SOSTRA_SERVICE_PORT, server.getPort());

    const auto settings = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                              .getChildFile ("TAVOLI").getChildFile ("Sostra").getChildFile ("settings.json");
    settings.getParentDirectory().createDirectory();
    ASSERT_TRUE (settings.replaceWithText (R"({"telemetry": {"telemetry_enabled": true, "consent_version": "2026-07-10"}, "schema": 1})"));

    juce::var heartbeat;

    {
        auto instance = instantiate (*description);
        ASSERT_NE (instance, nullptr);
        PlayingTransport transport;
        instance->setPlayHead (&transport);
        instance->prepareToPlay (48000.0, 2048);

        for (int i = 0; i < 5 * 48000 / 2048 + 1; ++i)
            processBlock (*instance, {});

        for (int i = 0; i < 1000 && heartbeat.isVoid(); ++i)
        {
            for (const auto& r : server.getRequests())
                if (r.target == "/api/telemetry/heartbeat")
                    heartbeat = juce::JSON::parse (r.body);

            juce::Thread::sleep (10);
        }

        instance->releaseResources();
    }

    service_redirect::setTarget (0, 0);

    ASSERT_FALSE (heartbeat.isVoid());
    EXPECT_EQ (heartbeat.getProperty ("daw", {}).toString(),
               juce::File::getSpecialLocation (juce::File::currentApplicationFile).getFileNameWithoutExtension());
    EXPECT_EQ (heartbeat.getProperty ("format", {}).toString(), "vst3");
}
#endif
