// The editor driven by the keyboard, in a real window on the tests' display (the CTest fixture
// "display"), with real key presses: the order Tab takes, the overlays that keep the keys while
// they are open, the focus ring on every control, and one tooltip at a time. These tests run
// once with software rendering and once with OpenGL.
#include "EditorHarness.h"
#include "EditorWindowFixture.h"
#include "kit/settings/Settings.h"
#include "kit/ui/ColourMeasures.h"
#include "kit/ui/DisplayMenu.h"
#include "kit/ui/HelpDialog.h"
#include "kit/ui/Palette.h"
#include "kit/ui/SupportDialog.h"
#include "kit/ui/ThemeButton.h"
#include "kit/ui/ThemeSelection.h"
#include "kit/ui/WelcomeDialog.h"
#include "support/InputEvents.h"
#include "support/LocalHttpServer.h"
#include "support/MessagePump.h"
#include "support/Pixels.h"
#include "support/ScreenCapture.h"
#include "support/Screenshots.h"
#include "support/ShownWindow.h"
#include "support/WindowTest.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

using namespace testing_editor;
using namespace tavoli::theme;

using testing_window::ShownWindow;

namespace
{
    juce::Component* focused()   { return juce::Component::getCurrentlyFocusedComponent(); }

    /** The renderer the test runs with, for the names of its pictures. */
    juce::String rendererName()
    {
        return juce::SystemStats::getEnvironmentVariable ("TAVOLI_OPENGL", {}).trim() == "0" ? "software" : "opengl";
    }

    /** What a person would call the control: its name, else its text. */
    juce::String describe (juce::Component* c)
    {
        if (c == nullptr)
            return "(nothing)";

        if (c->getName().isNotEmpty())
            return c->getName();

        if (auto* button = dynamic_cast<juce::Button*> (c); button != nullptr && button->getButtonText().isNotEmpty())
            return button->getButtonText();

        return "(unnamed " + juce::String (typeid (*c).name()) + ")";
    }

    /** The keys that reach the window's top level: no component below it used them. */
    struct KeysReachingTheWindow : juce::KeyListener
    {
        explicit KeysReachingTheWindow (juce::Component& w) : window (w)   { window.addKeyListener (this); }
        ~KeysReachingTheWindow() override                                 { window.removeKeyListener (this); }

        bool keyPressed (const juce::KeyPress& key, juce::Component*) override
        {
            keys.push_back (key);
            return false;
        }

        bool saw (int keyCode) const
        {
            return std::any_of (keys.begin(), keys.end(), [keyCode] (const juce::KeyPress& k) { return k.isKeyCode (keyCode); });
        }

        juce::Component& window;
        std::vector<juce::KeyPress> keys;
    };

    /** Another TAVOLI plug-in installed beside Sostra, so that the picker shows its share toggle. */
    const tavoli::SettingsKey sibling { "TAVOLI/Ornaty" };

    class EditorKeyboard : public EditorWindowFixture
    {
    protected:
        void SetUp() override
        {
            EditorWindowFixture::SetUp();
            testing_input::moveTo ({ 1279, 1023 });
        }

        void TearDown() override
        {
            tavoli::settings::settingsFile (sibling).getParentDirectory().deleteRecursively();
            EditorWindowFixture::TearDown();
        }

        static void installSibling()
        {
            const auto file = tavoli::settings::settingsFile (sibling);
            file.getParentDirectory().createDirectory();
            ASSERT_TRUE (file.replaceWithText (R"({"ui": {"theme": "nord", "themeMode": "dim"}})", false, false, nullptr));
        }

        /** The keys' way through the editor: the focus each key leaves and moves to. The window
            manager can hand a new window its focus again a while after it shows, and JUCE then
            puts its focus on the window itself; such a focus, outside the editor, is given back
            and the key pressed again. */
        static bool pressAndMoveFocus (const char* key, const char* modifier = nullptr)
        {
            for (int attempt = 0; attempt < 3; ++attempt)
            {
                if (! isInEditor (focused()) && (lastInEditor == nullptr || ! holdFocus (*lastInEditor)))
                    return false;

                auto* before = focused();
                const auto pressed = modifier != nullptr ? testing_input::pressKey (key, modifier) : testing_input::pressKey (key);

                if (! pressed || ! message_pump::until ([before] { return focused() != before; }, 3000))
                    return false;

                if (isInEditor (focused()))
                {
                    lastInEditor = focused();
                    return true;
                }

                lastInEditor = before;
            }

            return false;
        }

        /** Presses Tab (or Shift+Tab) so many times and names each control that gets the focus. */
        static std::vector<juce::String> walk (int presses, bool backwards = false)
        {
            std::vector<juce::String> stops;

            for (int i = 0; i < presses; ++i)
            {
                if (! pressAndMoveFocus ("Tab", backwards ? "Shift_L" : nullptr))
                {
                    stops.push_back ("(stayed on " + describe (focused()) + ")");
                    break;
                }

                stops.push_back (describe (focused()));
            }

            return stops;
        }

        /** Presses a key that moves no focus, from where the keys were. */
        static bool press (const char* key)
        {
            if (! isInEditor (focused()) && (lastInEditor == nullptr || ! holdFocus (*lastInEditor)))
                return false;

            if (! testing_input::pressKey (key))
                return false;

            message_pump::run (200);
            return true;
        }

        static bool isInEditor (juce::Component* c)
        {
            return c != nullptr && editorUnderTest != nullptr && (c == editorUnderTest || editorUnderTest->isParentOf (c));
        }

        /** Gives the component the focus and waits until it (or, unless asked for itself, a
            control inside it) has kept it for half a second in a row. */
        static bool holdFocus (juce::Component& c, bool itself = false)
        {
            auto keptSince = juce::Time::getMillisecondCounter();

            const auto held = message_pump::until ([&]
            {
                const auto now = juce::Time::getMillisecondCounter();

                if (! c.hasKeyboardFocus (! itself))
                {
                    c.grabKeyboardFocus();
                    keptSince = now;
                }

                return now - keptSince >= 500;
            }, 10000);

            if (held)
                lastInEditor = focused();

            return held;
        }

        /** The editor in a shown window, where the keys go. */
        static bool showEditor (ShownWindow& shown, TenuvoEditor& editor)
        {
            editorUnderTest = &editor;

            return shown.waitUntilShowing();
        }

        /** Presses Tab until the control so named has the focus. */
        static bool tabTo (const juce::String& name)
        {
            for (int i = 0; i < 40; ++i)
                if (! pressAndMoveFocus ("Tab") || describe (focused()) == name)
                    return describe (focused()) == name;

            return false;
        }

        static inline juce::Component::SafePointer<juce::Component> editorUnderTest, lastInEditor;

        static bool enabled (Harness& harness)
        {
            return harness.processor->getParameters().getRawParameterValue (TenuvoProcessor::enabledId)->load() > 0.5f;
        }
    };
}

// Tab reads the header from left to right and then the body, round again to the first; Shift+Tab
// goes back; nothing that shows no ring is a stop. From the editor itself Tab enters at either end.
TEST_F (EditorKeyboard, TabFollowsTheLayout)
{
    LocalHttpServer server ([] (const LocalHttpServer::Request& r)
    {
        return LocalHttpServer::Reply::json (r.target == TenuvoProcessor::updateManifestPath ? 200 : 404,
                                             R"({"latest_version": "9.9.9", "download_url": "https://tavoli.example/download"})");
    });

    for (bool update : { false, true })
    {
        SCOPED_TRACE (update ? "with the update link" : "without an update");

        Harness::Options options;
        if (update)
            options.serviceBase = server.url ("");

        Harness harness (options);
        auto& editor = harness.openEditor();
        auto* notice = find<TenuvoEditor::UpdateNoticeButton> (editor);

        if (update)
        {
            ASSERT_TRUE (message_pump::until ([&] { return notice->isVisible(); }, 10000)) << "no update result";
        }

        ShownWindow shown (editor);
        ASSERT_TRUE (showEditor (shown, editor));
        ASSERT_TRUE (holdFocus (editor.getDisplayMenu()->getThemeButton()));

        const auto last = update ? "Update available - download" : "Re-arm Notes";
        const auto expected = update ? std::vector<juce::String> { "Display", "?", "Enabled", "Re-arm Notes", last, "Theme" }
                                     : std::vector<juce::String> { "Display", "?", "Enabled", "Re-arm Notes", "Theme" };
        EXPECT_EQ (walk ((int) expected.size()), expected);

        const std::vector<juce::String> back { last, update ? "Re-arm Notes" : "Enabled" };
        EXPECT_EQ (walk (2, true), back);

        // From the editor itself (after the welcome card, or as its window takes the focus) Tab
        // goes to the first control and Shift+Tab to the last.
        ASSERT_TRUE (holdFocus (editor, true));
        EXPECT_EQ (walk (1), std::vector<juce::String> { "Theme" });
        ASSERT_TRUE (holdFocus (editor, true));
        EXPECT_EQ (walk (1, true), std::vector<juce::String> { last });
    }
}

// A button reached with Tab is pressed by Space as by Return.
TEST_F (EditorKeyboard, SpaceAndReturnPressTheFocusedButton)
{
    Harness harness;
    auto& editor = harness.openEditor();
    ShownWindow shown (editor);
    ASSERT_TRUE (showEditor (shown, editor));

    ASSERT_TRUE (holdFocus (editor.getDisplayMenu()->getThemeButton()));
    ASSERT_TRUE (tabTo ("Enabled"));
    ASSERT_TRUE (enabled (harness));

    ASSERT_TRUE (press ("space"));
    EXPECT_TRUE (message_pump::until ([&] { return ! enabled (harness); }, 3000)) << "Space did not press \"Enabled\"";
    ASSERT_TRUE (press ("Return"));
    EXPECT_TRUE (message_pump::until ([&] { return enabled (harness); }, 3000)) << "Return did not press \"Enabled\"";

    ASSERT_TRUE (tabTo ("Re-arm Notes"));

    const auto heldAfterABlock = [&]
    {
        harness.play ({});
        const auto mask = harness.processor->getEngine().readSnapshot().heldMask;
        return std::any_of (mask.begin(), mask.end(), [] (uint32_t w) { return w != 0; });
    };

    for (auto* key : { "space", "Return" })
    {
        SCOPED_TRACE (key);
        harness.holdNotes ({ 60, 64 });
        ASSERT_TRUE (heldAfterABlock());
        ASSERT_TRUE (press (key));
        EXPECT_TRUE (message_pump::until ([&] { return ! heldAfterABlock(); }, 3000)) << "the notes were not re-armed";
    }

    EXPECT_TRUE (enabled (harness));
}

namespace
{
    /** A real key press, wherever the keyboard focus is, and a moment for it to arrive. */
    bool pressAnywhere (const char* key)
    {
        if (! testing_input::pressKey (key))
            return false;

        message_pump::run (200);
        return true;
    }
}

// A key Sostra does not use goes on to the host, whose transport Space runs. A click leaves no
// control holding Space or Return, not the one clicked nor one reached with Tab before; a
// button takes them only when the user reached it with the keyboard. An overlay opened by a
// click keeps Tab and Escape but lets Space go; the welcome card, focused as it opens, lets
// Space and Return go without touching the consent.
TEST_F (EditorKeyboard, KeysSostraDoesNotUseGoOnToTheHost)
{
    const auto reachesTheWindow = [] (KeysReachingTheWindow& keys, const char* key, int keyCode)
    {
        keys.keys.clear();
        return pressAnywhere (key) && message_pump::until ([&] { return keys.saw (keyCode); }, 3000);
    };

    {
        Harness harness;
        auto& editor = harness.openEditor();
        ShownWindow shown (editor);
        KeysReachingTheWindow keys (shown.window);
        ASSERT_TRUE (showEditor (shown, editor));

        auto& enabledButton = *findButton (editor, "Enabled");
        ASSERT_TRUE (shown.clickUntil (enabledButton, [&] { return ! enabled (harness); })) << "the click bypasses";

        EXPECT_TRUE (reachesTheWindow (keys, "space", juce::KeyPress::spaceKey)) << "Space after a click";
        EXPECT_TRUE (reachesTheWindow (keys, "Return", juce::KeyPress::returnKey)) << "Return after a click";
        EXPECT_FALSE (enabled (harness)) << "a key pressed the clicked button";

        // Reached with Tab, the button takes Space.
        ASSERT_TRUE (holdFocus (editor.getDisplayMenu()->getThemeButton()));
        ASSERT_TRUE (tabTo ("Enabled"));
        keys.keys.clear();
        ASSERT_TRUE (press ("space"));
        EXPECT_TRUE (message_pump::until ([&] { return enabled (harness); }, 3000)) << "Space did not press it";
        EXPECT_FALSE (keys.saw (juce::KeyPress::spaceKey));

        // A click anywhere, here beside the controls, ends the keyboard's turn.
        ASSERT_TRUE (testing_input::click (shown.onScreen (editor, { editor.getWidth() / 2, editor.getHeight() / 2 })));
        message_pump::run (200);
        EXPECT_TRUE (reachesTheWindow (keys, "space", juce::KeyPress::spaceKey)) << "Space after a click beside";
        EXPECT_TRUE (enabled (harness)) << "Space pressed the button reached with Tab before the click";

        // Overlays opened by a click.
        struct Overlay
        {
            const char* name;
            juce::Component* opener;
            std::function<juce::Component* ()> overlay;
        };

        const Overlay overlays[]
        {
            { "picker", &editor.getDisplayMenu()->getThemeButton(),
              [&]() -> juce::Component* { return editor.getDisplayMenu()->getThemeButton().picker.get(); } },
            { "help panel", findButton (editor, "?"),
              [&]() -> juce::Component* { return editor.getHelpDialog()->isVisible() ? editor.getHelpDialog() : nullptr; } },
        };

        for (const auto& o : overlays)
        {
            SCOPED_TRACE (o.name);
            ASSERT_TRUE (shown.clickUntil (*o.opener, [&] { return o.overlay() != nullptr && o.overlay()->hasKeyboardFocus (true); }));
            juce::Component::SafePointer<juce::Component> overlay (o.overlay());

            EXPECT_TRUE (reachesTheWindow (keys, "space", juce::KeyPress::spaceKey)) << "Space was swallowed";
            EXPECT_TRUE (overlay != nullptr && overlay->isShowing());
            EXPECT_TRUE (enabled (harness));

            keys.keys.clear();
            ASSERT_TRUE (pressAnywhere ("Tab"));
            EXPECT_TRUE (overlay != nullptr && overlay->hasKeyboardFocus (true)) << "Tab left it for " << describe (focused());
            EXPECT_FALSE (keys.saw (juce::KeyPress::tabKey));

            ASSERT_TRUE (pressAnywhere ("Escape"));
            EXPECT_TRUE (message_pump::until ([&] { return overlay == nullptr || ! overlay->isShowing(); }, 3000)) << "Escape did not close it";
        }
    }

    {
        Harness::Options options;
        options.welcomeSeen = false;
        Harness harness (options);
        auto& editor = harness.openEditor();
        ShownWindow shown (editor);
        KeysReachingTheWindow keys (shown.window);
        editorUnderTest = &editor;
        ASSERT_TRUE (shown.waitUntilShowing());

        auto* welcome = editor.getWelcomeDialog();
        auto& consent = welcome->getConsentToggle();
        ASSERT_TRUE (message_pump::until ([&] { return consent.hasKeyboardFocus (false); }, 5000)) << describe (focused());
        const auto before = consent.getToggleState();

        EXPECT_TRUE (reachesTheWindow (keys, "space", juce::KeyPress::spaceKey));
        EXPECT_TRUE (reachesTheWindow (keys, "Return", juce::KeyPress::returnKey));
        EXPECT_EQ (consent.getToggleState(), before) << "a key meant for the host changed the consent";
        EXPECT_TRUE (welcome->isShowing());
    }
}

// Each overlay keeps the keys while it is open: Tab and Shift+Tab go round its own controls,
// Return and Space act on the focused one when Tab reached it (here its toggle, pressed
// twice), nothing behind it or above it (the host) sees them then, and when it closes the
// focus is back on what opened it.
TEST_F (EditorKeyboard, EachOverlayKeepsTheKeyboard)
{
    struct Case
    {
        const char* name;
        bool welcome;                                            // the editor opens with the card
        std::function<juce::Component* (TenuvoEditor&)> open;   // by keys; returns the overlay
        std::vector<juce::String> stops;                        // its controls, from where it puts the focus
        juce::String toggle;                                     // the stop Return and Space are tried on
        std::function<juce::Button* (TenuvoEditor&)> toggleButton;
        std::function<juce::Component* (TenuvoEditor&)> opener;  // has the focus after Escape; null: Escape does not close
    };

    const auto openHelp = [] (TenuvoEditor& editor) -> juce::Component*
    {
        return holdFocus (editor.getDisplayMenu()->getThemeButton()) && tabTo ("?") && press ("Return") ? editor.getHelpDialog() : nullptr;
    };

    const Case cases[]
    {
        { "picker", false,
          [] (TenuvoEditor& editor) -> juce::Component*
          {
              if (! holdFocus (*findButton (editor, "?")) || ! tabTo ("Theme") || ! press ("Return"))
                  return nullptr;

              return editor.getDisplayMenu()->getThemeButton().picker.get();
          },
          { "Theme list", "Mode list", "Share theme", "Cancel theme", "Apply theme" }, "Share theme",
          [] (TenuvoEditor& editor) -> juce::Button* { return &editor.getDisplayMenu()->getThemeButton().picker->shareToggle; },
          [] (TenuvoEditor& editor) -> juce::Component* { return &editor.getDisplayMenu()->getThemeButton(); } },

        { "help", false, openHelp,
          { "Website", "Discord", "Email", "Documentation", "Close", "Help improve Sostra", "Terms & Privacy", "Third-party notices" },
          "Help improve Sostra",
          [] (TenuvoEditor& editor) -> juce::Button* { return &editor.getHelpDialog()->content.telemetryToggle; },
          [] (TenuvoEditor& editor) -> juce::Component* { return findButton (editor, "?"); } },

        { "support", false,
          [openHelp] (TenuvoEditor& editor) -> juce::Component*
          {
              auto* help = openHelp (editor);

              if (help == nullptr || ! message_pump::until ([help] { return help->hasKeyboardFocus (true); }, 3000)
                  || ! tabTo ("Email") || ! press ("Return"))
                  return nullptr;

              return editor.getSupportDialog();
          },
          { "Problem description", "Include current plugin state as project JSON", "Cancel", "Send to TAVOLI", "Reply email" },
          "Include current plugin state as project JSON",
          [] (TenuvoEditor& editor) -> juce::Button* { return &editor.getSupportDialog()->getIncludeProjectToggle(); },
          [] (TenuvoEditor& editor) -> juce::Component* { return &editor.getHelpDialog()->getEmailButton(); } },

        { "welcome", true,
          [] (TenuvoEditor& editor) -> juce::Component*
          {
              // The card takes the focus once the window has it (see EditorWindow's test of that).
              auto* welcome = editor.getWelcomeDialog();
              return holdFocus (*welcome) ? welcome : nullptr;
          },
          { "Terms & Privacy", "Continue", "Help improve Sostra" }, "Help improve Sostra",
          [] (TenuvoEditor& editor) -> juce::Button* { return &editor.getWelcomeDialog()->getConsentToggle(); },
          nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        message_pump::run (300);   // the window manager done with the last window

        if (juce::String (c.name) == "picker")
            installSibling();

        Harness::Options options;
        options.welcomeSeen = ! c.welcome;
        Harness harness (options);
        auto& editor = harness.openEditor();

        ShownWindow shown (editor);
        KeysReachingTheWindow keys (shown.window);

        if (c.welcome)
        {
            editorUnderTest = &editor;
            ASSERT_TRUE (shown.waitUntilShowing());
        }
        else
            ASSERT_TRUE (showEditor (shown, editor));

        // A closed picker is deleted on a later message.
        juce::Component::SafePointer<juce::Component> overlay (c.open (editor));
        ASSERT_NE (overlay, nullptr);
        ASSERT_TRUE (message_pump::until ([&] { return overlay->isShowing() && overlay->hasKeyboardFocus (true); }, 3000))
            << "the overlay did not open with the focus";

        // Round it more than once, forwards and back: every stop is one of its controls.
        const auto rounds = (int) c.stops.size() * 2;
        std::vector<juce::String> expected;
        for (int i = 0; i < rounds; ++i)
            expected.push_back (c.stops[(size_t) i % c.stops.size()]);

        EXPECT_EQ (walk (rounds), expected);

        std::vector<juce::String> backwards;
        for (int i = rounds - 2; i >= 0; --i)
            backwards.push_back (expected[(size_t) i]);
        backwards.push_back (expected.back());
        EXPECT_EQ (walk (rounds, true), backwards);

        // Forwards to the toggle, then Return and Space on it.
        while (describe (focused()) != c.toggle && pressAndMoveFocus ("Tab") && overlay->hasKeyboardFocus (true)) {}
        ASSERT_EQ (describe (focused()), c.toggle);

        auto* toggle = c.toggleButton (editor);
        const auto before = toggle->getToggleState();

        ASSERT_TRUE (press ("Return"));
        EXPECT_TRUE (message_pump::until ([&] { return toggle->getToggleState() != before; }, 3000)) << "Return";
        ASSERT_TRUE (press ("space"));
        EXPECT_TRUE (message_pump::until ([&] { return toggle->getToggleState() == before; }, 3000)) << "Space";
        message_pump::run (200);

        EXPECT_TRUE (overlay->isVisible());
        EXPECT_TRUE (overlay->hasKeyboardFocus (true)) << "focus on " << describe (focused());
        EXPECT_TRUE (enabled (harness)) << "\"Enabled\" was pressed behind the overlay";
        EXPECT_EQ (editor.getDisplayMenu()->getThemeButton().picker != nullptr, juce::String (c.name) == "picker");
        EXPECT_EQ (editor.getHelpDialog()->isVisible(), juce::String (c.name) == "help" || juce::String (c.name) == "support");
        EXPECT_FALSE (keys.saw (juce::KeyPress::returnKey)) << "Return went past the overlay";
        EXPECT_FALSE (keys.saw (juce::KeyPress::spaceKey)) << "Space went past the overlay";

        if (juce::String (c.name) == "support")
        {
            // The one-line address field keeps Return while the user types.
            auto& email = editor.getSupportDialog()->getEmailEditor();
            email.grabKeyboardFocus();
            ASSERT_TRUE (message_pump::until ([&] { return email.hasKeyboardFocus (false); }, 2000));
            ASSERT_TRUE (press ("a"));
            ASSERT_TRUE (press ("Return"));
            EXPECT_TRUE (overlay->isVisible());
            EXPECT_EQ (email.getText(), "a");
            EXPECT_FALSE (keys.saw (juce::KeyPress::returnKey)) << "Return left the address field";
        }

        ASSERT_TRUE (press ("Escape"));

        if (c.opener == nullptr)
        {
            // The card goes only with "Continue": by the keys too, and the focus is the editor's.
            EXPECT_TRUE (overlay->isVisible()) << "Escape closed the welcome card";
            while (describe (focused()) != "Continue" && pressAndMoveFocus ("Tab") && overlay->hasKeyboardFocus (true)) {}
            ASSERT_EQ (describe (focused()), "Continue");
            ASSERT_TRUE (press ("space"));
            ASSERT_TRUE (message_pump::until ([&] { return ! overlay->isVisible(); }, 3000));
            EXPECT_TRUE (message_pump::until ([&] { return editor.hasKeyboardFocus (false); }, 2000)) << describe (focused());
            EXPECT_EQ (walk (1), std::vector<juce::String> { "Theme" });
            continue;
        }

        auto* opener = c.opener (editor);
        EXPECT_TRUE (message_pump::until ([&] { return overlay == nullptr || ! overlay->isShowing(); }, 3000)) << "Escape did not close it";
        EXPECT_TRUE (message_pump::until ([&] { return opener->hasKeyboardFocus (false); }, 2000))
            << "the focus went to " << describe (focused()) << ", not to " << describe (opener);

        if (juce::String (c.name) == "support")
        {
            // And the help panel gives it back to "?".
            ASSERT_TRUE (press ("Escape"));
            EXPECT_FALSE (editor.getHelpDialog()->isVisible());
            EXPECT_TRUE (findButton (editor, "?")->hasKeyboardFocus (false)) << describe (focused());
        }

        tavoli::settings::settingsFile (sibling).getParentDirectory().deleteRecursively();
    }
}


// The support form gives the focus back to the help panel's "Email" that opened it; with the
// panel gone meanwhile, to "?".
TEST_F (EditorKeyboard, TheSupportFormGivesTheFocusToTheHelpButtonWhenThePanelIsGone)
{
    Harness harness;
    auto& editor = harness.openEditor();
    ShownWindow shown (editor);
    ASSERT_TRUE (showEditor (shown, editor));

    auto* help = editor.getHelpDialog();
    auto* support = editor.getSupportDialog();
    ASSERT_TRUE (holdFocus (editor.getDisplayMenu()->getThemeButton()));
    ASSERT_TRUE (tabTo ("?"));
    ASSERT_TRUE (press ("Return"));
    ASSERT_TRUE (message_pump::until ([help] { return help->hasKeyboardFocus (true); }, 3000));
    ASSERT_TRUE (tabTo ("Email"));
    ASSERT_TRUE (press ("Return"));
    ASSERT_TRUE (message_pump::until ([&] { return support->isShowing() && support->hasKeyboardFocus (true); }));

    help->setVisible (false);
    ASSERT_TRUE (press ("Escape"));
    EXPECT_FALSE (support->isVisible());
    EXPECT_TRUE (message_pump::until ([&] { return findButton (editor, "?")->hasKeyboardFocus (false); }, 2000)) << describe (focused());
}

// An open pop-up menu keeps Tab, as the overlays do: the focus stays on the button that opened
// it and the menu stays open until Escape, which leaves the focus there.
TEST_F (EditorKeyboard, AnOpenMenuKeepsTab)
{
    Harness harness;
    auto& editor = harness.openEditor();
    ShownWindow shown (editor);
    ASSERT_TRUE (showEditor (shown, editor));

    auto* display = editor.getDisplayMenu();
    const auto menuOpen = [] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0; };

    ASSERT_TRUE (holdFocus (editor.getDisplayMenu()->getThemeButton()));
    ASSERT_TRUE (tabTo ("Display"));
    ASSERT_TRUE (press ("Return"));
    ASSERT_TRUE (message_pump::until (menuOpen, 3000)) << "the menu did not open";

    ASSERT_TRUE (press ("Tab"));
    ASSERT_TRUE (testing_input::pressKey ("Tab", "Shift_L"));
    ASSERT_TRUE (press ("Tab"));
    EXPECT_TRUE (menuOpen()) << "Tab closed the menu";
    EXPECT_EQ (focused(), display) << describe (focused());

    ASSERT_TRUE (press ("Escape"));
    EXPECT_TRUE (message_pump::until ([&] { return ! menuOpen(); }, 3000)) << "Escape did not close the menu";
    EXPECT_EQ (focused(), display) << describe (focused());
}

namespace
{
    /** The tooltip windows in the tree that show a tip now. */
    std::vector<juce::TooltipWindow*> showingTips (juce::Component& root)
    {
        std::vector<juce::TooltipWindow*> tips;

        for (auto* child : root.getChildren())
        {
            if (auto* tip = dynamic_cast<juce::TooltipWindow*> (child); tip != nullptr && tip->isShowing())
                tips.push_back (tip);

            for (auto* inner : showingTips (*child))
                tips.push_back (inner);
        }

        return tips;
    }

    /** Rests the pointer on the component until its tip shows, and a second longer, so that
        every tooltip window has had its delay; returns the windows that show a tip then. */
    std::vector<juce::TooltipWindow*> hover (ShownWindow& shown, juce::Component& root, juce::Component& c)
    {
        const auto underPointer = [] { return juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse(); };

        testing_input::moveTo ({ 1279, 1023 });
        message_pump::until ([&] { return showingTips (root).empty() && ! root.isParentOf (underPointer()); });

        testing_input::moveTo (shown.onScreen (c, c.getLocalBounds().getCentre()));
        message_pump::until ([&] { return underPointer() == &c || c.isParentOf (underPointer()); });
        message_pump::until ([&] { return ! showingTips (root).empty(); }, 5000);
        message_pump::run (1000);
        return showingTips (root);
    }
}

// Over the help panel only the panel's own tooltip window shows a tip, in the panel's look;
// over the editor's controls the editor's does. Every tip lies inside the editor.
TEST_F (EditorKeyboard, OneTooltipAtATime)
{
    Harness harness;
    auto& editor = harness.openEditor();
    ShownWindow shown (editor);
    ASSERT_TRUE (shown.waitUntilShowing());

    auto tips = hover (shown, editor, *findButton (editor, "Enabled"));
    ASSERT_EQ (tips.size(), 1u);
    EXPECT_EQ (tips.front(), &editor.getTooltipWindow());
    EXPECT_TRUE (editor.getScreenBounds().contains (tips.front()->getScreenBounds())) << tips.front()->getScreenBounds();

    auto* help = editor.getHelpDialog();
    ASSERT_TRUE (shown.clickUntil (*findButton (editor, "?"), [help] { return help->isShowing(); }));

    for (auto* c : std::initializer_list<juce::Component*> { &help->getWebsiteButton(), &help->getDiscordButton(), &help->getEmailButton(),
                                                             &help->getDocumentationButton() })
    {
        SCOPED_TRACE (describe (c));
        tips = hover (shown, editor, *c);

        ASSERT_EQ (tips.size(), 1u) << "tooltip windows showing";
        EXPECT_EQ (tips.front()->getParentComponent(), help) << "not the panel's own";
        EXPECT_EQ (&tips.front()->getLookAndFeel(), &help->lookAndFeel);
        EXPECT_TRUE (editor.getScreenBounds().contains (tips.front()->getScreenBounds())) << tips.front()->getScreenBounds();
    }

    testing_screenshots::save (testing_screen::capture (shown.screenBounds (editor)), "editor-keyboard-help-tooltip-" + rendererName() + ".png");
}

// A host window smaller than the editor shows only its top: a tip stays inside what the window
// shows instead of running past its edge.
TEST_F (EditorKeyboard, ATipStaysInsideAWindowSmallerThanTheEditor)
{
    Harness harness;
    auto& editor = harness.openEditor();

    juce::Component hostArea;
    hostArea.setSize (editor.getWidth(), 48);
    hostArea.addAndMakeVisible (editor);
    editor.setTopLeftPosition (0, 0);

    {
        ShownWindow shown (hostArea);
        ASSERT_TRUE (shown.waitUntilShowing());

        auto& theme = editor.getDisplayMenu()->getThemeButton();
        const auto tips = hover (shown, editor, theme);
        ASSERT_EQ (tips.size(), 1u);
        EXPECT_TRUE (hostArea.getScreenBounds().contains (tips.front()->getScreenBounds()))
            << tips.front()->getScreenBounds() << " in " << hostArea.getScreenBounds();

        testing_screenshots::save (testing_screen::capture (shown.screenBounds (hostArea)), "editor-keyboard-tooltip-in-a-short-window-" + rendererName() + ".png");
    }

    hostArea.removeChildComponent (&editor);
}

namespace
{
    struct Look
    {
        int mode;    // 0 dark, 1 light
        int scale;   // 1x or 2x

        juce::String name() const   { return juce::String (mode == 0 ? "dark" : "light") + "-" + juce::String (scale) + "x"; }
    };

    void PrintTo (const Look& look, std::ostream* os)   { *os << look.name(); }


    /** Crops of the screen around each focused control, gathered into one picture to look at. */
    struct RingSheet
    {
        void add (const juce::String& label, const juce::Image& crop)   { crops.push_back ({ label, crop }); }

        juce::Image compose() const
        {
            constexpr int pad = 10, labelHeight = 16, maxWidth = 1400;
            std::vector<juce::Rectangle<int>> places;
            int x = pad, y = pad, rowHeight = 0, width = 0;

            for (const auto& [label, crop] : crops)
            {
                const auto w = std::max (crop.getWidth(), 120), h = crop.getHeight() + labelHeight;

                if (x + w + pad > maxWidth && x > pad)
                {
                    x = pad;
                    y += rowHeight + pad;
                    rowHeight = 0;
                }

                places.push_back ({ x, y, w, h });
                x += w + pad;
                rowHeight = std::max (rowHeight, h);
                width = std::max (width, x);
            }

            juce::Image sheet (juce::Image::RGB, std::max (width, 1), y + rowHeight + pad, true, juce::SoftwareImageType());
            juce::Graphics g (sheet);
            g.fillAll (juce::Colour (0xff808080));
            g.setFont (12.0f);

            for (size_t i = 0; i < crops.size(); ++i)
            {
                const auto& place = places[i];
                g.setColour (juce::Colours::black);
                g.drawText (crops[i].first, place.getX(), place.getY(), place.getWidth(), labelHeight, juce::Justification::centredLeft);
                g.drawImageAt (crops[i].second, place.getX(), place.getY() + labelHeight);
            }

            return sheet;
        }

        std::vector<std::pair<juce::String, juce::Image>> crops;
    };

    /** Points where the ring lies (a 2-pixel stroke along the rectangle 1 pixel inside the
        bounds) along the four sides, clear of the rounded corners, each with a point just
        outside the control, in the component's coordinates. */
    std::vector<std::pair<juce::Point<float>, juce::Point<float>>> ringPoints (const juce::Component& c)
    {
        const auto w = (float) c.getWidth(), h = (float) c.getHeight();
        constexpr float corner = 6.0f, out = 3.0f;
        std::vector<std::pair<juce::Point<float>, juce::Point<float>>> points;

        for (auto x = corner; x <= w - corner; x += 1.0f)
        {
            points.push_back ({ { x, 1.0f }, { x, -out } });
            points.push_back ({ { x, h - 1.0f }, { x, h + out } });
        }

        for (auto y = corner; y <= h - corner; y += 1.0f)
        {
            points.push_back ({ { 1.0f, y }, { -out, y } });
            points.push_back ({ { w - 1.0f, y }, { w + out, y } });
        }

        return points;
    }
}

class EditorFocusRing : public EditorKeyboard,
                        public ::testing::WithParamInterface<Look>
{
protected:
    /** Presses Tab on to each stop in turn and checks on the screen that its ring shows: along
        its sides the pixels change from a moment before, when another control had the focus,
        and stand out from what lies just outside the control. */
    void expectRings (ShownWindow& shown, TenuvoEditor& editor, std::initializer_list<const char*> stops)
    {
        const auto capture = [&]
        {
            message_pump::run (300);
            return testing_screen::capture (shown.screenBounds (editor));
        };

        const auto scale = (float) GetParam().scale;

        for (auto* name : stops)
        {
            SCOPED_TRACE (name);

            auto* target = find<juce::Component> (editor, [name] (juce::Component& c)
            {
                return c.isShowing() && c.getWantsKeyboardFocus() && describe (&c) == name;
            });
            ASSERT_NE (target, nullptr);

            const auto boundsBefore = target->getScreenBounds();
            auto before = capture();
            ASSERT_TRUE (tabTo (name)) << "Tab never reached it";
            ASSERT_EQ (focused(), target) << describe (focused());
            const auto after = capture();

            if (target->getScreenBounds() != boundsBefore)
            {
                // It scrolled into view: the picture without its ring is taken with the focus
                // one stop back.
                const auto boundsAfter = target->getScreenBounds();
                ASSERT_TRUE (pressAndMoveFocus ("Tab", "Shift_L"));
                before = capture();
                ASSERT_TRUE (pressAndMoveFocus ("Tab"));
                ASSERT_EQ (focused(), target);
                ASSERT_EQ (target->getScreenBounds(), boundsAfter);
            }

            const auto origin = editor.getScreenPosition().toFloat();
            const auto area = (target->getScreenBounds() - editor.getScreenPosition()).expanded ((int) (8.0f * scale));
            sheet.add (name, after.getClippedImage (area));

            // A text field shows its focus by its own outline and caret.
            if (dynamic_cast<juce::TextEditor*> (target) != nullptr)
                continue;

            int shows = 0, total = 0;

            for (const auto& [onRing, outside] : ringPoints (*target))
            {
                const auto at = (target->localPointToGlobal (onRing) - origin).toInt();
                const auto beyond = (target->localPointToGlobal (outside) - origin).toInt();

                if (! after.getBounds().contains (at) || ! after.getBounds().contains (beyond))
                    continue;

                ++total;
                const auto ring = after.getPixelAt (at.x, at.y);

                if (testing_gui::channelDistance (ring, before.getPixelAt (at.x, at.y)) > 24
                    && contrastRatio (ring, after.getPixelAt (beyond.x, beyond.y)) >= 2.5f)
                    ++shows;
            }

            EXPECT_GT (total, 0);
            EXPECT_GE (shows * 4, total * 3) << shows << " of " << total << " points of the ring show";
        }
    }

    RingSheet sheet;
};

// The Tab-only focus ring on every control of the editor and its overlays, dark and light, at
// 1x and 2x; the pictures of all of them are kept to be looked at.
TEST_P (EditorFocusRing, ShowsOnEveryControl)
{
    const auto look = GetParam();
    LocalHttpServer server ([] (const LocalHttpServer::Request& r)
    {
        return LocalHttpServer::Reply::json (r.target == TenuvoProcessor::updateManifestPath ? 200 : 404,
                                             R"({"latest_version": "9.9.9", "download_url": "https://tavoli.example/download"})");
    });

    installSibling();

    {
        Harness::Options options;
        options.serviceBase = server.url ("");
        Harness harness (options);
        writeSelection (tavoli::SettingsKey (ProductIdentity::settingsFolder), { 0, look.mode });
        auto& editor = harness.openEditor();
        editor.setSize (460 * look.scale, 378 * look.scale);
        ASSERT_TRUE (message_pump::until ([&] { return find<TenuvoEditor::UpdateNoticeButton> (editor)->isVisible(); }, 10000));

        ShownWindow shown (editor);
        ASSERT_TRUE (showEditor (shown, editor));
        ASSERT_TRUE (holdFocus (*findButton (editor, "Re-arm Notes")));

        expectRings (shown, editor, { "Theme", "Display", "?", "Enabled", "Re-arm Notes", "Update available - download" });

        ASSERT_TRUE (tabTo ("Theme"));
        ASSERT_TRUE (press ("Return"));
        ASSERT_TRUE (message_pump::until ([&] { return editor.getDisplayMenu()->getThemeButton().picker != nullptr; }));
        expectRings (shown, editor, { "Theme list", "Mode list", "Share theme", "Cancel theme", "Apply theme" });
        ASSERT_TRUE (press ("Escape"));

        ASSERT_TRUE (tabTo ("?"));
        ASSERT_TRUE (press ("Return"));
        ASSERT_TRUE (message_pump::until ([&] { return editor.getHelpDialog()->hasKeyboardFocus (true); }));
        expectRings (shown, editor, { "Website", "Discord", "Email", "Documentation", "Close", "Download update",
                                      "Help improve Sostra", "Terms & Privacy", "Third-party notices" });

        ASSERT_TRUE (tabTo ("Email"));
        ASSERT_TRUE (press ("Return"));
        ASSERT_TRUE (message_pump::until ([&] { return editor.getSupportDialog()->getEmailEditor().hasKeyboardFocus (false); }));
        expectRings (shown, editor, { "Problem description", "Include current plugin state as project JSON", "Cancel", "Send to TAVOLI",
                                      "Reply email" });
        ASSERT_TRUE (press ("Escape"));
        ASSERT_TRUE (press ("Escape"));
    }

    {
        Harness::Options options;
        options.welcomeSeen = false;
        Harness harness (options);
        writeSelection (tavoli::SettingsKey (ProductIdentity::settingsFolder), { 0, look.mode });
        auto& editor = harness.openEditor();
        editor.setSize (460 * look.scale, 378 * look.scale);

        ShownWindow shown (editor);
        editorUnderTest = &editor;
        ASSERT_TRUE (shown.waitUntilShowing());
        ASSERT_TRUE (holdFocus (*editor.getWelcomeDialog()));
        expectRings (shown, editor, { "Terms & Privacy", "Continue", "Help improve Sostra" });
    }

    testing_screenshots::save (sheet.compose(), "focus-rings-" + rendererName() + "-" + look.name() + ".png");
}

INSTANTIATE_TEST_SUITE_P (Looks, EditorFocusRing, ::testing::Values (Look { 0, 1 }, Look { 1, 1 }, Look { 0, 2 }, Look { 1, 2 }),
                          [] (const ::testing::TestParamInfo<Look>& info) { return info.param.name().replace ("-", "").toStdString(); });
