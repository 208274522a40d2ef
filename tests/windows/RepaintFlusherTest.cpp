// The repaint flusher on Windows, under wine on the tests' display. Wine gives JUCE's windows
// no vertical blank at all, so what they paint after their first frame reaches the screen only
// through the flusher.
#include "editor/EditorHarness.h"
#include "kit/ui/RepaintFlusher.h"
#include "support/MessagePump.h"
#include "support/Pixels.h"
#include "support/ScreenCapture.h"
#include "support/WindowTest.h"

#include <gtest/gtest.h>

#include <utility>

using tavoli::RepaintFlusher;

namespace
{
    /** A window of its own on the desktop, as the kit's pop-ups and the editor's window are,
        that counts its paints. A see-through one is a layered window, as JUCE's menus and
        tooltips on the desktop are. */
    class CountingWindow : public juce::Component
    {
    public:
        CountingWindow (juce::Point<int> position, bool opaque)
        {
            setOpaque (opaque);
            setBounds (juce::Rectangle<int> (120, 80).withPosition (position));
            addToDesktop (0);
            setVisible (true);
        }

        ~CountingWindow() override
        {
            removeFromDesktop();
        }

        void paint (juce::Graphics& g) override
        {
            ++paints;
            g.fillAll (colour);

            // Asks again once this paint is over, so that a repaint is always pending.
            if (keepsAsking)
                juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<CountingWindow> (this)]
                                                 {
                                                     if (safe != nullptr)
                                                         safe->repaint();
                                                 });
        }

        void paintIn (juce::Colour newColour)
        {
            colour = newColour;
            repaint();
        }

        juce::Colour shownColour() const
        {
            const auto shot = testing_screen::capture (getScreenBounds());
            return shot.isValid() ? shot.getPixelAt (getWidth() / 2, getHeight() / 2) : juce::Colour();
        }

        int paints = 0;
        bool keepsAsking = false;
        juce::Colour colour { 0xff204060 };
    };

    /** Waits for the window's first frame on the screen, and for the paints that showing it
        brings to stop. */
    bool firstFrameShown (CountingWindow& w)
    {
        if (! message_pump::until ([&] { return w.paints > 0 && testing_gui::isNear (w.shownColour(), w.colour, 8); }, 10000))
            return false;

        auto last = w.paints;
        return message_pump::until ([&]
        {
            message_pump::run (300);
            return std::exchange (last, w.paints) == w.paints;
        }, 10000);
    }
}

// Each window's repaint shows on the screen, the editor's kind and a pop-up's kind alike.
TEST (RepaintFlusher, EveryWindowsRepaintReachesTheScreen)
{
    expectOnTheTestDisplay();
    CountingWindow opaque ({ 60, 60 }, true), seeThrough ({ 240, 60 }, false);
    ASSERT_TRUE (firstFrameShown (opaque));
    ASSERT_TRUE (firstFrameShown (seeThrough));

    const RepaintFlusher flusher;

    for (const auto& colour : { juce::Colour (0xffd04030), juce::Colour (0xff30c060), juce::Colour (0xfff0f0f0) })
    {
        SCOPED_TRACE (colour.toDisplayString (false));

        for (auto* w : { &opaque, &seeThrough })
        {
            w->paintIn (colour);
            EXPECT_TRUE (message_pump::until ([&] { return testing_gui::isNear (w->shownColour(), colour, 8); }, 5000))
                << (w->isOpaque() ? "opaque" : "see-through") << " window shows " << w->shownColour().toDisplayString (false);
        }
    }
}

// A window is flushed once it has gone vblankWaitMs without a vertical blank, and left to its
// vertical blanks while they come.
TEST (RepaintFlusher, OnlyWindowsWithoutARecentVerticalBlankAreFlushed)
{
    expectOnTheTestDisplay();
    CountingWindow window ({ 60, 60 }, true);
    ASSERT_TRUE (firstFrameShown (window));

    RepaintFlusher flusher (RepaintFlusher::Checks::byCaller);
    const double t0 = 1000.0;
    EXPECT_EQ (flusher.check (t0), 0) << "a window just met gets the full wait";

    const auto paintsAfter = [&] (double now, int expectedFlushes)
    {
        const auto before = window.paints;
        EXPECT_EQ (flusher.check (now), expectedFlushes) << "at " << now;
        message_pump::run (200);
        return window.paints - before;
    };

    // Left to the vertical blanks, nothing comes of a repaint here.
    const auto firstPaints = window.paints;
    window.paintIn (juce::Colour (0xffd04030));
    message_pump::run (300);
    EXPECT_EQ (window.paints, firstPaints) << "a vertical blank came after all";

    flusher.vblankArrived (window, t0 + 40.0);
    EXPECT_EQ (paintsAfter (t0 + 80.0, 0), 0) << "40 ms after a vertical blank";
    EXPECT_EQ (paintsAfter (t0 + 40.0 + RepaintFlusher::vblankWaitMs, 1), 1) << "its wait is over";
    EXPECT_TRUE (testing_gui::isNear (window.shownColour(), window.colour, 8));

    // Vertical blanks that keep coming keep the flusher away.
    window.paintIn (juce::Colour (0xff30c060));

    for (double now = t0 + 200.0; now < t0 + 600.0; now += 20.0)
    {
        flusher.vblankArrived (window, now);
        EXPECT_EQ (flusher.check (now + 10.0), 0) << "at " << now;
    }

    EXPECT_EQ (paintsAfter (t0 + 580.0 + RepaintFlusher::vblankWaitMs, 1), 1) << "once they stop";

    // A window that leaves the desktop is forgotten.
    window.removeFromDesktop();
    EXPECT_EQ (flusher.check (t0 + 10000.0), 0);
}

// The editors of a process share one flusher: with two open, a window that always has a repaint
// pending is painted at most once per look, not once per editor and look; the flusher goes with
// the last editor, and then nothing paints that window any more.
TEST (RepaintFlusher, EditorsShareOneFlusherThatGoesWithTheLast)
{
    expectOnTheTestDisplay();
    CountingWindow seeThrough ({ 240, 60 }, false);
    ASSERT_TRUE (firstFrameShown (seeThrough));
    ASSERT_EQ (RepaintFlusher::running(), 0);

    {
        testing_editor::Harness first, second;
        first.openEditor();
        second.openEditor();
        EXPECT_EQ (RepaintFlusher::running(), 1);

        seeThrough.keepsAsking = true;
        seeThrough.repaint();
        ASSERT_TRUE (message_pump::until ([&] { return seeThrough.paints > 2; }, 5000)) << "the flusher does not paint it";

        const auto paintsBefore = seeThrough.paints;
        const auto started = juce::Time::getMillisecondCounterHiRes();
        message_pump::run (1000);
        const auto looks = (juce::Time::getMillisecondCounterHiRes() - started) / RepaintFlusher::checkIntervalMs;
        const auto paints = seeThrough.paints - paintsBefore;

        EXPECT_GT (paints, 0);
        EXPECT_LE (paints, looks + 2) << "at most one paint per look of one flusher";
        seeThrough.keepsAsking = false;
    }

    EXPECT_EQ (RepaintFlusher::running(), 0);

    message_pump::run (300);
    const auto paintsAfter = seeThrough.paints;
    seeThrough.paintIn (juce::Colour (0xffd04030));
    message_pump::run (500);
    EXPECT_EQ (seeThrough.paints, paintsAfter) << "a flusher still runs";
}
