#pragma once

#include "support/InputEvents.h"
#include "support/MessagePump.h"
#include "support/ScreenCapture.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <initializer_list>
#include <utility>
#include <vector>

namespace testing_window
{
    /** A component shown in a real window on the tests' display, as a host shows an editor,
        with what a test needs to drive it by real input and read the screen back. */
    class ShownWindow
    {
    public:
        explicit ShownWindow (juce::Component& contentToShow, const juce::String& title = "Sostra")
            : content (contentToShow), window (title, juce::Colours::black, juce::DocumentWindow::closeButton, false)
        {
            window.setUsingNativeTitleBar (true);
            window.setContentNonOwned (&content, true);
            window.setTopLeftPosition (40, 40);
            window.addToDesktop();
            window.setVisible (true);
            window.toFront (true);
        }

        ~ShownWindow()
        {
            window.setVisible (false);
            window.clearContentComponent();
        }

        /** Waits until the window shows with the focus and the window manager has stopped
            moving it, so that input lands where the content is. */
        bool waitUntilShowing()
        {
            if (! message_pump::until ([this] { return window.getPeer() != nullptr && content.isShowing(); }, 10000)
                || ! message_pump::until ([this] { return window.getPeer()->isFocused(); }, 5000))
                return false;

            // The window manager places and frames the window after it shows: wait until it
            // stays where it is. JUCE does not always learn where it went, so the real place
            // is read from the display.
            auto last = realOrigin();
            const auto settled = message_pump::until ([&]
            {
                message_pump::run (100);
                const auto now = realOrigin();
                return std::exchange (last, now) == now;
            }, 5000);

            return settled;
        }

        /** Clicks the middle of the component until the condition holds: the first click into
            a fresh window can be lost while the window manager is still busy with it. */
        template <typename Condition>
        bool clickUntil (juce::Component& c, Condition&& condition)
        {
            for (int attempt = 0; attempt < 3; ++attempt)
                if (testing_input::click (onScreen (c, c.getLocalBounds().getCentre()))
                    && message_pump::until (condition, 2000))
                    return true;

            return false;
        }

        /** Gives the start the keyboard focus, then presses Tab until each stop in turn has it.
            A key that lands while the window manager still moves the focus around is lost, so
            the walk starts again, up to three times. */
        bool tabFrom (juce::Component& start, std::initializer_list<juce::Component*> stops)
        {
            const auto walk = [&]
            {
                start.grabKeyboardFocus();

                if (! message_pump::until ([&] { return window.getPeer()->isFocused() && start.hasKeyboardFocus (false); }, 2000))
                    return false;

                for (auto* stop : stops)
                    if (! testing_input::pressKey ("Tab") || ! message_pump::until ([stop] { return stop->hasKeyboardFocus (false); }, 2000))
                        return false;

                return true;
            };

            for (int attempt = 0; attempt < 3; ++attempt)
                if (walk())
                    return true;

            return false;
        }

        /** What the screen shows of the content, after a moment for painting. */
        juce::Image capture()
        {
            message_pump::run (250);
            return testing_screen::capture (screenBounds (content));
        }

        /** Where a point of one of the content's components really is on the screen. */
        juce::Point<int> onScreen (juce::Component& c, juce::Point<int> local) const
        {
            return c.localPointToGlobal (local) + offset();
        }

        juce::Rectangle<int> screenBounds (juce::Component& c) const
        {
            return c.getScreenBounds() + offset();
        }

        /** The real place of the window less the one JUCE believes in, which can lag behind. */
        juce::Point<int> offset() const
        {
            auto* peer = window.getPeer();
            return peer != nullptr ? realOrigin() - peer->getBounds().getPosition() : juce::Point<int>();
        }

        /** The pixel of a capture at a point of one of the content's components. */
        juce::Colour pixelAt (const juce::Image& shot, juce::Component& c, juce::Point<int> local) const
        {
            const auto p = c.localPointToGlobal (local) - content.getScreenPosition();
            return shot.getPixelAt (p.x, p.y);
        }

        juce::Component& content;
        juce::DocumentWindow window;

    private:
        juce::Point<int> realOrigin() const
        {
            auto* peer = window.getPeer();
            return peer != nullptr ? testing_screen::clientOrigin (peer->getNativeHandle()).value_or (peer->getBounds().getPosition())
                                   : juce::Point<int>();
        }
    };

    /** The visible item components of the menu windows open in a pop-up host, in menu order. */
    inline std::vector<juce::Component*> menuItems (juce::Component& host)
    {
        std::vector<juce::Component*> items;

        for (auto* menuWindow : host.getChildren())
            if (menuWindow->isVisible())
                for (auto* item : menuWindow->getChildren())
                    if (item->isVisible())
                        items.push_back (item);

        return items;
    }
}
