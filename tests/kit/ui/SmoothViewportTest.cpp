/*
 * Checks SmoothViewport with no display. The static rules in SmoothScrollDetail decide whether a
 * wheel event is a discrete notch and turn its delta into pixels. A notch only sets the animator's
 * target; each step then moves the current position by the approach law below and writes the
 * rounded result to the view. Tests call step with a chosen time, or onVBlank with an injected
 * clock, to run frames. Scroller builds the parent, viewport and content as the help panel does,
 * and Smooth adds gliding with vertical permission. Scroll bars and attachment releases act
 * through the message loop, so some tests pump it.
 */
#include "WheelEvents.h"
#include "kit/ui/SmoothViewport.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tavoli;
using namespace testing_wheel;
using Permissions = SmoothScrollAnimator::Permissions;

namespace
{
    // With the default content 1000 high, these bounds give vertical positions 0 to 900, which the
    // target tables rely on.
    constexpr int viewWidth = 200, viewHeight = 100;

    /** Records the wheel events that reach it from its child. */
    struct Parent : public juce::Component
    {
        // A wheel event the viewport does not use travels up to this parent, so the count shows
        // whether an event was swallowed or handed on.
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override   { ++wheelEvents; }
        int wheelEvents = 0;
    };

    /** A viewport of 200 x 100 over a content of the given size, set up as the help panel sets
        its own: single steps 16 and 48, 6-pixel bars. */
    template <typename ViewportType>
    struct Scroller
    {
        // The show and allow flags go straight to setScrollBarsShown. A bar still appears only
        // where the content is larger than the 200 x 100 view, so the tables pick horizontal-only
        // or vertical-only cases by content size.
        Scroller (int contentWidth, int contentHeight, bool showVertical = true, bool showHorizontal = true,
                  bool allowVertical = true, bool allowHorizontal = true)
        {
            parent.setSize (400, 400);
            parent.addAndMakeVisible (viewport);
            viewport.setScrollBarsShown (showVertical, showHorizontal, allowVertical, allowHorizontal);
            // Horizontal step 16 and vertical step 48 are the factors behind notchX and notchY.
            viewport.setSingleStepSizes (16, 48);
            viewport.setScrollBarThickness (6);
            viewport.setBounds (0, 0, viewWidth, viewHeight);
            content.setSize (contentWidth, contentHeight);
            viewport.setViewedComponent (&content, false);
        }

        // Members are destroyed in reverse order, content before viewport, so the content is
        // detached first and the viewport never points at a destroyed component.
        ~Scroller()
        {
            viewport.setViewedComponent (nullptr, false);
        }

        // Calls mouseWheelMove directly, so the event skips any peer and mouse routing.
        void wheel (juce::MouseWheelDetails details, juce::ModifierKeys mods = {})
        {
            viewport.mouseWheelMove (event (viewport, mods), details);
        }

        Parent parent;
        ViewportType viewport;
        juce::Component content;
    };

    // The default content, 100 wide, fits the view and leaves only vertical movement. Permissions
    // are { vertical, horizontal }, as the movement table shows.
    struct Smooth : public Scroller<SmoothViewport>
    {
        Smooth (int contentWidth = 100, int contentHeight = 1000)
            : Scroller (contentWidth, contentHeight)
        {
            viewport.setSmoothScrollingEnabled (true);
            viewport.permissions = { true, false };
        }

        SmoothScrollAnimator& animator()   { return viewport.getAnimator(); }
        int y()                            { return viewport.getViewPositionY(); }
    };

    const juce::ModifierKeys shift (juce::ModifierKeys::shiftModifier);
    const juce::ModifierKeys ctrl (juce::ModifierKeys::ctrlModifier);

    // One notch of 0.1 at the vertical step of 48 moves 0.1 x 14 x 48 pixels.
    const double notchY = (double) 0.1f * 14.0 * 48.0;
    // 0.1f x 14 x 16, about 22.4, is the distance of a 0.1 horizontal notch; the float cast keeps
    // the rounding the animator sees.
    const double notchX = (double) 0.1f * 14.0 * 16.0;

    // This is the glide law the animator is checked against to 1e-9: each step closes the gap by 1
    // - e^(-dt / 0.045). For a 60 Hz frame from 0 toward 201.6, 1 - e^-0.370 is about 0.310, which
    // gives about 62.4.
    double approach (double from, double to, double dt)
    {
        return from + (to - from) * (1.0 - std::exp (-dt / 0.045));
    }
}

// A notch is discrete only with a finite, non-zero delta of at least the smallest normal float, no
// smooth or inertial flag, and no Ctrl, Alt or mouse button held; Shift alone still counts. A NaN
// on either axis rejects the event even beside a valid delta.
TEST (SmoothViewport, DiscreteWheelStepRule)
{
    struct Row
    {
        const char* name;
        juce::MouseWheelDetails wheel;
        int mods;
        bool discrete;
    };

    const Row rows[]
    {
        { "a notch down", notch (0.0f, -0.1f), 0, true },
        { "a sideways notch", notch (0.2f, 0.0f), 0, true },
        { "with Shift", notch (0.0f, 0.1f), juce::ModifierKeys::shiftModifier, true },
        { "smooth (touch pad)", notch (0.0f, -0.1f, true), 0, false },
        { "inertial", notch (0.0f, -0.1f, false, true), 0, false },
        { "no delta", notch (0.0f, 0.0f), 0, false },
        { "below the smallest normal float", notch (1.0e-39f, -1.0e-39f), 0, false },
        { "the smallest normal float", notch (0.0f, std::numeric_limits<float>::min()), 0, true },
        { "Ctrl", notch (0.0f, -0.1f), juce::ModifierKeys::ctrlModifier, false },
        { "Alt", notch (0.0f, -0.1f), juce::ModifierKeys::altModifier, false },
        { "left button", notch (0.0f, -0.1f), juce::ModifierKeys::leftButtonModifier, false },
        { "right button", notch (0.0f, -0.1f), juce::ModifierKeys::rightButtonModifier, false },
        { "middle button", notch (0.0f, -0.1f), juce::ModifierKeys::middleButtonModifier, false },
        { "back button", notch (0.0f, -0.1f), 0x80, false },
        { "forward button", notch (0.0f, -0.1f), 0x100, false },
        { "NaN", notch (0.0f, notANumber), 0, false },
        { "NaN beside a real delta", notch (notANumber, -0.1f), 0, false },
        { "infinite", notch (0.0f, -infinity), 0, false },
    };

    // The rule reads only the event and the wheel details, so any bare component serves as the
    // event source.
    juce::Component c;

    for (const auto& row : rows)
        EXPECT_EQ (SmoothScrollDetail::isDiscreteWheelStep (event (c, juce::ModifierKeys (row.mods)), row.wheel), row.discrete)
            << row.name;
}

// Pixels are delta x 14 x step with no rounding, except that a finite non-zero result under one
// pixel becomes one pixel in its sign: 0.0001 at 48 gives 0.0672, which becomes 1. Zero,
// subnormal, NaN and infinite deltas give 0, and -0.5 at 16 gives -112.
TEST (SmoothViewport, DistanceRescaling)
{
    struct Row
    {
        const char* name;
        float delta;
        int step;
        double pixels;
    };

    const Row rows[]
    {
        { "0.1 at step 48", 0.1f, 48, notchY },
        { "-0.5 at step 16", -0.5f, 16, -112.0 },
        { "a tiny delta still moves a pixel", 0.0001f, 48, 1.0 },
        { "a tiny negative delta moves a pixel back", -0.0001f, 48, -1.0 },
        { "no rounding", 0.013f, 16, (double) 0.013f * 14.0 * 16.0 },
        { "zero", 0.0f, 48, 0.0 },
        { "below the smallest normal float", 1.0e-39f, 48, 0.0 },
        { "NaN", notANumber, 48, 0.0 },
        { "infinite", infinity, 48, 0.0 },
    };

    for (const auto& row : rows)
        EXPECT_NEAR (SmoothScrollDetail::rescaleWheelDistance (row.delta, row.step), row.pixels, 1.0e-9) << row.name;
}

// Where one notch aims, by which scroll bars show, the owner's permissions and Shift.
TEST (SmoothViewport, MovementByScrollBarsAndShift)
{
    struct Row
    {
        const char* name;
        int contentWidth, contentHeight;
        bool showVertical, showHorizontal;
        Permissions permissions;
        juce::MouseWheelDetails wheel;
        int mods;
        bool taken;
        juce::Point<double> target;
    };

    // A negative delta moves down or right. Content of 1000 x 50 leaves only a horizontal range,
    // and there a vertical notch turns sideways at the vertical step (notchY as x), while a
    // diagonal notch uses its own horizontal delta (notchX). With the bars hidden the owner's
    // permissions decide, and with nothing to scroll even full permission takes nothing.
    const Row rows[]
    {
        { "vertical bar, notch down", 100, 1000, true, true, {}, notch (0.0f, -0.1f), 0, true, { 0.0, notchY } },
        { "vertical bar, notch up at the top", 100, 1000, true, true, {}, notch (0.0f, 0.1f), 0, false, {} },
        { "both bars, diagonal notch", 1000, 1000, true, true, {}, notch (-0.1f, -0.1f), 0, true, { notchX, notchY } },
        { "both bars, vertical notch", 1000, 1000, true, true, {}, notch (0.0f, -0.1f), 0, true, { 0.0, notchY } },
        { "both bars, Shift turns it sideways", 1000, 1000, true, true, {}, notch (0.0f, -0.1f), juce::ModifierKeys::shiftModifier, true, { notchY, 0.0 } },
        { "horizontal bar only, vertical notch goes sideways", 1000, 50, true, true, {}, notch (0.0f, -0.1f), 0, true, { notchY, 0.0 } },
        { "horizontal bar only, diagonal notch", 1000, 50, true, true, {}, notch (-0.1f, -0.1f), 0, true, { notchX, 0.0 } },
        { "vertical bar only, diagonal notch", 100, 1000, true, true, {}, notch (-0.1f, -0.1f), 0, true, { 0.0, notchY } },
        { "bars hidden, vertical permission", 100, 1000, false, false, { true, false }, notch (0.0f, -0.1f), 0, true, { 0.0, notchY } },
        { "bars hidden, horizontal permission", 1000, 50, false, false, { false, true }, notch (0.0f, -0.1f), 0, true, { notchY, 0.0 } },
        { "bars hidden, no permission", 100, 1000, false, false, {}, notch (0.0f, -0.1f), 0, false, {} },
        { "permission but nothing to scroll", 100, 50, false, false, { true, true }, notch (0.0f, -0.1f), 0, false, {} },
    };

    for (const auto& row : rows)
    {
        Scroller<SmoothViewport> s (row.contentWidth, row.contentHeight, row.showVertical, row.showHorizontal);
        s.viewport.setSmoothScrollingEnabled (true);
        s.viewport.permissions = row.permissions;
        auto& animator = s.viewport.getAnimator();

        // A taken notch starts the animation and the display attachment together; a refused one
        // creates neither.
        EXPECT_EQ (animator.handleWheel (event (s.viewport, juce::ModifierKeys (row.mods)), row.wheel), row.taken) << row.name;
        EXPECT_EQ (animator.isAnimating(), row.taken) << row.name;
        EXPECT_EQ (animator.hasVBlankAttachment(), row.taken) << row.name;

        if (row.taken)
        {
            EXPECT_NEAR (animator.getTarget().x, row.target.x, 1.0e-4) << row.name;
            EXPECT_NEAR (animator.getTarget().y, row.target.y, 1.0e-4) << row.name;
        }

        EXPECT_EQ (s.viewport.getViewPosition(), juce::Point<int>()) << row.name << ": a notch only aims, frames move";
    }
}

// Each notch adds to the target rather than to the current position: three give 201.6, and a
// fourth during the glide gives 268.8. A one-second step leaves 268.8 x e^-22 of the gap, far
// under half a pixel, so the glide snaps, stops and the view rounds to 269.
TEST (SmoothViewport, NotchesInOneDirectionAddUp)
{
    Smooth s;

    for (int i = 0; i < 3; ++i)
        s.wheel (notch (0.0f, -0.1f));

    EXPECT_NEAR (s.animator().getTarget().y, 3.0 * notchY, 1.0e-4);

    s.animator().step (0.016);
    s.wheel (notch (0.0f, -0.1f));
    EXPECT_NEAR (s.animator().getTarget().y, 4.0 * notchY, 1.0e-4) << "a notch during the glide adds to it";

    s.animator().step (1.0);
    EXPECT_FALSE (s.animator().isAnimating());
    EXPECT_EQ (s.y(), juce::roundToInt (4.0 * notchY));
}

// From 300, a notch down aims at 367.2, and 16 ms later the current is about 320.1. A notch up
// then aims notchY above the current, near 252.9, so the 47 pixels still pending downward are
// dropped rather than netted against the new notch.
TEST (SmoothViewport, ANotchTheOtherWayDropsThePendingDistance)
{
    Smooth s;
    s.viewport.setViewPosition (0, 300);

    s.wheel (notch (0.0f, -0.1f));
    s.animator().step (0.016);
    const auto current = s.animator().getCurrent().y;
    ASSERT_NEAR (current, approach (300.0, 300.0 + notchY, 0.016), 1.0e-9);
    ASSERT_EQ (s.y(), juce::roundToInt (current));

    s.wheel (notch (0.0f, 0.1f));
    EXPECT_TRUE (s.animator().isAnimating());
    EXPECT_NEAR (s.animator().getTarget().y, current - notchY, 1.0e-4);
}

// Targets clamp to the range 0 to 900, and a notch whose clamped distance is zero is not taken. A
// delta of -100 would be 67200 pixels and stops at 900.
TEST (SmoothViewport, TargetsStayInsideTheContent)
{
    struct Row
    {
        const char* name;
        int start;
        float deltaY;
        bool taken;
        double target;
    };

    // Content 1000 high in a view 100 high: positions 0 to 900.
    const Row rows[]
    {
        { "near the end", 880, -0.1f, true, 900.0 },
        { "at the end", 900, -0.1f, false, 0.0 },
        { "at the top, notch up", 0, 0.1f, false, 0.0 },
        { "near the top, notch up", 20, 0.1f, true, 0.0 },
        { "far past the end", 0, -100.0f, true, 900.0 },
    };

    for (const auto& row : rows)
    {
        Smooth s;
        s.viewport.setViewPosition (0, row.start);
        s.wheel (notch (0.0f, row.deltaY));

        EXPECT_EQ (s.animator().isAnimating(), row.taken) << row.name;

        if (row.taken)
        {
            EXPECT_DOUBLE_EQ (s.animator().getTarget().y, row.target) << row.name;
        }
    }

    // The content shrinks during a glide: the next frame aims inside what is left.
    Smooth s;
    s.viewport.setViewPosition (0, 800);
    s.wheel (notch (0.0f, -0.1f));
    // Shrinking the content to 850 makes 750 the largest position, below the target of 867.2, so
    // the frame clamps to 750 and ends the glide.
    s.content.setSize (100, 850);
    s.animator().step (1.0);
    EXPECT_EQ (s.y(), 750);
    EXPECT_FALSE (s.animator().isAnimating());
}

// Three notches aim at 201.6. Each row steps on from where the previous one left off, so expected
// carries over between rows. The remaining gap stays over half a pixel in every row, so the glide
// keeps going, and a negative dt moves nothing.
TEST (SmoothViewport, ExponentialApproach)
{
    Smooth s;

    for (int i = 0; i < 3; ++i)
        s.wheel (notch (0.0f, -0.1f));

    const auto target = 3.0 * notchY;

    struct Row
    {
        const char* name;
        double dt;
    };

    const Row rows[]
    {
        { "a 60 Hz frame", 1.0 / 60.0 },
        { "one time constant", 0.045 },
        { "no time", 0.0 },
        { "a negative step counts as none", -0.02 },
        { "a 120 Hz frame", 1.0 / 120.0 },
        { "a long frame", 0.1 },
    };

    double expected = 0.0;

    for (const auto& row : rows)
    {
        s.animator().step (row.dt);
        expected = approach (expected, target, std::max (row.dt, 0.0));

        EXPECT_NEAR (s.animator().getCurrent().y, expected, 1.0e-9) << row.name;
        EXPECT_EQ (s.y(), juce::roundToInt (expected)) << row.name;
        EXPECT_TRUE (s.animator().isAnimating()) << row.name;
    }

    // Within half a pixel it snaps onto the target and lets go of the display.
    const auto remaining = target - expected;
    // Solves remaining x e^(-dt / 0.045) = 0.49 for dt, so this step leaves just under half a
    // pixel and must trigger the snap.
    const auto dtToSnap = 0.045 * std::log (remaining / 0.49);
    s.animator().step (dtToSnap);

    EXPECT_FALSE (s.animator().isAnimating());
    EXPECT_DOUBLE_EQ (s.animator().getCurrent().y, target);
    EXPECT_EQ (s.y(), juce::roundToInt (target));
    EXPECT_FALSE (s.animator().hasVBlankAttachment());
}

// Anything else that moves the view, and every key, resize, hide or click, ends the glide.
TEST (SmoothViewport, OtherMovementEndsTheGlide)
{
    struct Row
    {
        const char* name;
        std::function<void (Smooth&)> act;
        int expectedY;
    };

    // The expected positions: the scroll bar puts the view at 500, Down Arrow moves one vertical
    // step of 48 from 0, and a smooth event of -0.5 scrolls at once by 0.5 x 14 x 48 = 336. The
    // other actions leave the view at 0, where the notch started.
    const Row rows[]
    {
        { "the scroll bar moved the view", [] (Smooth& s) { s.viewport.getVerticalScrollBar().setCurrentRangeStart (500.0); }, 500 },
        { "a key", [] (Smooth& s) { s.viewport.keyPressed (juce::KeyPress (juce::KeyPress::downKey)); }, 48 },
        { "a resize", [] (Smooth& s) { s.viewport.setSize (viewWidth, viewHeight + 20); }, 0 },
        { "hidden", [] (Smooth& s) { s.viewport.setVisible (false); }, 0 },
        { "a press", [] (Smooth& s) { SmoothScrollDetail::ClickStopper (s.animator()).mouseDown (event (s.content)); }, 0 },
        { "a smooth wheel event, which scrolls at once", [] (Smooth& s) { s.wheel (notch (0.0f, -0.5f, true)); }, 336 },
    };

    for (const auto& row : rows)
    {
        Smooth s;
        s.wheel (notch (0.0f, -0.1f));
        ASSERT_TRUE (s.animator().isAnimating()) << row.name;

        row.act (s);
        message_pump::run (20);   // scroll bars tell the viewport asynchronously

        // The next frame, as the display would run it while the viewport shows.
        if (s.animator().isAnimating())
            s.animator().step (0.016);

        EXPECT_FALSE (s.animator().isAnimating()) << row.name;
        EXPECT_FALSE (s.animator().hasVBlankAttachment()) << row.name;
        EXPECT_EQ (s.y(), row.expectedY) << row.name << ": the next frame does nothing";
    }
}

// With gliding off, as the product builds it, every wheel event does what a plain viewport does.
TEST (SmoothViewport, OffBehavesAsAPlainViewport)
{
    // Nothing here calls setSmoothScrollingEnabled, so gliding is off. A plain juce::Viewport with
    // the same setup and start is the reference for the position and for how many events reach the
    // parent.
    struct Row
    {
        const char* name;
        int start;
        juce::MouseWheelDetails wheel;
        int mods;
    };

    const Row rows[]
    {
        { "notch down", 0, notch (0.0f, -0.1f), 0 },
        { "notch up at the top", 0, notch (0.0f, 0.1f), 0 },
        { "notch down at the end", 900, notch (0.0f, -0.1f), 0 },
        { "Shift", 100, notch (0.0f, -0.1f), juce::ModifierKeys::shiftModifier },
        { "Ctrl", 100, notch (0.0f, -0.1f), juce::ModifierKeys::ctrlModifier },
        { "touch pad", 100, notch (0.0f, 0.03f, true), 0 },
        { "inertial", 100, notch (0.0f, -0.2f, false, true), 0 },
        { "diagonal", 100, notch (-0.3f, 0.1f), 0 },
    };

    for (const auto& row : rows)
    {
        Scroller<SmoothViewport> smooth (100, 1000, true, false, true, false);
        Scroller<juce::Viewport> plain (100, 1000, true, false, true, false);
        smooth.viewport.permissions = { true, false };

        smooth.viewport.setViewPosition (0, row.start);
        plain.viewport.setViewPosition (0, row.start);
        smooth.wheel (row.wheel, juce::ModifierKeys (row.mods));
        plain.wheel (row.wheel, juce::ModifierKeys (row.mods));

        EXPECT_EQ (smooth.viewport.getViewPosition(), plain.viewport.getViewPosition()) << row.name;
        EXPECT_EQ (smooth.parent.wheelEvents, plain.parent.wheelEvents) << row.name;
        EXPECT_FALSE (smooth.viewport.getAnimator().isAnimating()) << row.name;
    }
}

// A NaN or infinite delta is ignored: no jump, no endless glide, and a glide under way goes on.
TEST (SmoothViewport, NonFiniteWheelDeltasAreIgnored)
{
    // Each event is tried with gliding off and on; besides not moving the view, it must be
    // swallowed, since the parent counts none.
    const juce::MouseWheelDetails wheels[] { notch (0.0f, notANumber), notch (notANumber, -0.1f), notch (0.0f, -infinity), notch (infinity, 0.0f) };

    for (bool glide : { false, true })
    {
        for (const auto& wheel : wheels)
        {
            Smooth s;
            s.viewport.setSmoothScrollingEnabled (glide);
            s.viewport.setViewPosition (0, 300);

            s.wheel (wheel);

            EXPECT_EQ (s.y(), 300);
            EXPECT_FALSE (s.animator().isAnimating());
            EXPECT_FALSE (s.animator().hasVBlankAttachment());
            EXPECT_EQ (s.parent.wheelEvents, 0);
        }
    }

    // A NaN notch during a glide leaves the earlier notch's target of 67.2 in place.
    Smooth s;
    s.wheel (notch (0.0f, -0.1f));
    s.wheel (notch (0.0f, notANumber));
    EXPECT_TRUE (s.animator().isAnimating());
    EXPECT_NEAR (s.animator().getTarget().y, notchY, 1.0e-4);
}

// A frame that finds the viewport off screen ends the glide; the attachment that is calling
// cannot go at once, so it is released from the message loop rather than fire for ever.
TEST (SmoothViewport, AFrameOffScreenEndsTheGlideAndReleasesTheAttachment)
{
    // The injected clock fixes the frame times, and onVBlank is called by hand because no display
    // runs frames here.
    Smooth s;
    double now = 10.0;
    s.animator().clock = [&now] { return now; };

    s.wheel (notch (0.0f, -0.1f));
    ASSERT_TRUE (s.animator().hasVBlankAttachment());
    ASSERT_FALSE (s.viewport.isShowing()) << "headless: nothing is on screen";

    now = 10.016;
    s.animator().onVBlank (now);

    EXPECT_FALSE (s.animator().isAnimating());
    EXPECT_EQ (s.y(), 0);
    EXPECT_TRUE (s.animator().hasVBlankAttachment()) << "not destroyed from inside its own callback";

    // The release is posted to the message loop, so pumping for up to 2 s must see the attachment
    // gone.
    EXPECT_TRUE (message_pump::until ([&] { return ! s.animator().hasVBlankAttachment(); }, 2000));
}

// A release that arrives after the viewport is gone does nothing.
TEST (SmoothViewport, AReleaseAfterTheViewportIsGoneDoesNothing)
{
    {
        // The glide starts and one frame runs, which leaves a release queued; the block then
        // destroys the viewport before the loop runs.
        Smooth s;
        s.wheel (notch (0.0f, -0.1f));
        s.animator().onVBlank (SmoothScrollAnimator::hiResSeconds());
    }

    // Delivers the queued release after the viewport is gone; reaching SUCCEED without a crash is
    // the whole check.
    message_pump::run (50);
    SUCCEED();
}
