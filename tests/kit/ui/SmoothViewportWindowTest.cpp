// The viewport's glide on a real display (the CTest fixture "display"): the vertical blank
// drives the frames, the wheel and the click come in through the window's peer.
#include "WheelEvents.h"
#include "kit/ui/SmoothViewport.h"
#include "support/MessagePump.h"
#include "support/WindowTest.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tavoli;
using namespace testing_wheel;

namespace
{
    /** A window of 200 x 100 with a viewport over content 1000 high, gliding on. */
    struct GlideWindow
    {
        // The setup matches Smooth, but the viewport sits in a desktop window, so wheel and mouse
        // events come through the peer and the display's vertical blank calls the frames.
        GlideWindow()
        {
            viewport.setScrollBarsShown (true, false, true, false);
            viewport.setSingleStepSizes (16, 48);
            viewport.setScrollBarThickness (6);
            viewport.setSmoothScrollingEnabled (true);
            viewport.permissions = { true, false };
            content.setSize (150, 1000);
            viewport.setViewedComponent (&content, false);
            viewport.setBounds (0, 0, 200, 100);

            window.setSize (200, 100);
            window.addAndMakeVisible (viewport);
            window.setTopLeftPosition (60, 60);
            // Creating the peer is what lets the viewport show; show() then waits up to 10 s for
            // it.
            window.addToDesktop (juce::ComponentPeer::windowHasDropShadow);
            window.setVisible (true);
        }

        ~GlideWindow()
        {
            viewport.setViewedComponent (nullptr, false);
            window.removeFromDesktop();
        }

        bool show()
        {
            return message_pump::until ([this] { return window.getPeer() != nullptr && window.isShowing(); }, 10000);
        }

        void wheel (float deltaY)
        {
            // The point (50, 50) lies inside the viewport, so JUCE's routing delivers the wheel
            // event to it.
            window.getPeer()->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, { 50.0f, 50.0f },
                                                juce::Time::currentTimeMillis(), notch (0.0f, deltaY));
        }

        void press (bool down)
        {
            // A left-button state makes this a press, and an empty one makes it the release that
            // follows.
            window.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, { 50.0f, 50.0f },
                                                down ? juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier) : juce::ModifierKeys(),
                                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                                juce::Time::currentTimeMillis());
        }

        SmoothScrollAnimator& animator()   { return viewport.getAnimator(); }

        juce::Component window;
        SmoothViewport viewport;
        juce::Component content;
    };

    const double notchY = (double) 0.1f * 14.0 * 48.0;

    double approach (double from, double to, double dt)
    {
        return from + (to - from) * (1.0 - std::exp (-dt / 0.045));
    }

}

TEST (SmoothViewportWindow, AVerticalBlankGlideReachesItsTargetAndLetsGo)
{
    expectOnTheTestDisplay();

    GlideWindow w;
    ASSERT_TRUE (w.show());

    int frames = 0;
    // The clock returns real time but counts every reading, so the total shows how often frames
    // ran.
    w.animator().clock = [&frames] { ++frames; return SmoothScrollAnimator::hiResSeconds(); };

    for (int i = 0; i < 3; ++i)
        w.wheel (-0.1f);

    ASSERT_TRUE (w.animator().isAnimating()) << "the wheel reached the viewport through the window";
    EXPECT_EQ (w.viewport.getViewPositionY(), 0);

    // Three notches aim at 201.6, so the glide must end with the view on 202.
    EXPECT_TRUE (message_pump::until ([&] { return ! w.animator().isAnimating(); }, 5000)) << "the glide never ended";
    EXPECT_EQ (w.viewport.getViewPositionY(), juce::roundToInt (3.0 * notchY));
    EXPECT_GT (frames, 5) << "glided over several frames rather than jumped";

    // The attachment that ended the glide from its own callback is released soon after, and no
    // frame arrives any more.
    EXPECT_TRUE (message_pump::until ([&] { return ! w.animator().hasVBlankAttachment(); }, 1000));
    // Once the attachment is released, no frame reads the clock any more, so the count stays put.
    const auto framesAtRest = frames;
    message_pump::run (200);
    EXPECT_EQ (frames, framesAtRest);
}

// Frames read the clock inside the callback: the first one measures from the notch, later ones
// from the previous frame, and a stalled frame counts as 50 ms at most.
TEST (SmoothViewportWindow, FramesTimedByTheClockInsideTheCallback)
{
    expectOnTheTestDisplay();

    GlideWindow w;
    ASSERT_TRUE (w.show());

    double now = 100.0;
    // A frozen clock makes each frame's dt exactly what the test sets.
    w.animator().clock = [&now] { return now; };

    for (int i = 0; i < 3; ++i)
        w.wheel (-0.1f);

    const auto target = 3.0 * notchY;
    ASSERT_NEAR (w.animator().getTarget().y, target, 1.0e-4);

    // Frames at an unchanged clock after the first move nothing.
    now = 100.016;
    message_pump::run (150);
    // The first frame measures 16 ms from the notches' time of 100.0; later frames at the same
    // clock add nothing.
    auto expected = approach (0.0, target, 0.016);
    EXPECT_NEAR (w.animator().getCurrent().y, expected, 1.0e-9);
    EXPECT_EQ (w.viewport.getViewPositionY(), juce::roundToInt (expected));

    now = 100.036;
    message_pump::run (150);
    // The clock moves 20 ms, so the next frame steps 0.02.
    expected = approach (expected, target, 0.02);
    EXPECT_NEAR (w.animator().getCurrent().y, expected, 1.0e-9);

    now = 101.036;
    message_pump::run (150);
    // A one-second gap is capped at 0.05.
    expected = approach (expected, target, 0.05);
    EXPECT_NEAR (w.animator().getCurrent().y, expected, 1.0e-9) << "a one-second stall glides 50 ms";
    EXPECT_TRUE (w.animator().isAnimating());
}

TEST (SmoothViewportWindow, APressInsideStopsTheGlide)
{
    expectOnTheTestDisplay();

    GlideWindow w;
    ASSERT_TRUE (w.show());

    double now = 100.0;
    w.animator().clock = [&now] { return now; };

    w.wheel (-0.1f);
    now = 100.016;
    message_pump::run (100);
    ASSERT_TRUE (w.animator().isAnimating());
    // This is the position after one 16 ms frame, and it must not change once the press stops the
    // glide.
    const auto y = w.viewport.getViewPositionY();

    w.press (true);
    w.press (false);
    EXPECT_FALSE (w.animator().isAnimating());

    // Half a second later the view has not moved, and the attachment is gone.
    now = 100.5;
    message_pump::run (100);
    EXPECT_EQ (w.viewport.getViewPositionY(), y);
    EXPECT_FALSE (w.animator().hasVBlankAttachment());
}
