/*
 * Turns discrete mouse-wheel notches into an eased glide of a juce::Viewport. SmoothViewport
 * routes each wheel event: non-finite deltas are dropped, then handleWheel gets first refusal, and
 * otherwise JUCE's handling runs. handleWheel scales a notch to pixels, chooses an axis, moves the
 * target and starts a VBlankAttachment; each refresh goes through onVBlank into step, which eases
 * current toward target and writes the view position. lastApplied is shared state: if the view no
 * longer sits where step left it, the glide stops, as it also does on a click, key press, resize
 * or visibility change. The attachment is never destroyed inside its own callback.
 */
#include "SmoothViewport.h"

#include "kit/JuceVersionCheck.h"

#include <cmath>
#include <limits>

namespace tavoli
{
    namespace
    {
        // Ctrl, Alt and the left, right, middle, back and forward mouse buttons.
        constexpr int gestureModifierMask = 0x1f6;
        // Used when a scroll bar reports no positive single-step size.
        constexpr int fallbackStep = 16;

        bool isZero (float delta) noexcept
        {
            // Anything below the smallest normal float, denormals included, counts as no movement.
            return std::abs (delta) < std::numeric_limits<float>::min();
        }

        bool isFinite (const juce::MouseWheelDetails& wheel) noexcept
        {
            return std::isfinite (wheel.deltaX) && std::isfinite (wheel.deltaY);
        }

        int stepOf (const juce::ScrollBar& bar)
        {
            const auto size = bar.getSingleStepSize();
            // Fractional steps are truncated: a step of 2.7 gives 2, and one of 0.5 gives 0, which
            // rescaleWheelDistance then turns into a 1-pixel move.
            return size > 0.0 ? (int) size : fallbackStep;
        }

        // The new notch drops a pending distance that points the other way, then adds up.
        double retarget (double current, double target, double movement)
        {
            // Example: current 100 and target 160 leave +60 pending; a movement of -56 resets the
            // target to 100, giving 44. A movement of +56 instead gives 216.
            if ((target - current) * movement < 0.0)
                target = current;

            return target + movement;
        }
    }

    //==============================================================================
    namespace SmoothScrollDetail
    {
        bool isDiscreteWheelStep (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
        {
            return ! wheel.isSmooth
                && ! wheel.isInertial
                && isFinite (wheel)
                && ! (isZero (wheel.deltaX) && isZero (wheel.deltaY))
                && (e.mods.getRawFlags() & gestureModifierMask) == 0;
        }

        double rescaleWheelDistance (float delta, int step)
        {
            if (isZero (delta) || ! std::isfinite (delta))
                return 0.0;

            // Example: a delta of 0.25 with step 16 gives 56 pixels; 0.001 with step 16 gives
            // 0.224, which is raised to 1.
            const auto pixels = (double) delta * 14.0 * (double) step;
            return pixels < 0.0 ? std::min (pixels, -1.0) : std::max (pixels, 1.0);
        }
    }

    //==============================================================================
    SmoothScrollAnimator::SmoothScrollAnimator (juce::Viewport& viewportToScroll, PermissionsProvider provider)
        : clock (&SmoothScrollAnimator::hiResSeconds),
          viewport (viewportToScroll),
          permissionsProvider (std::move (provider))
    {
    }

    SmoothScrollAnimator::~SmoothScrollAnimator()
    {
        // Resetting the attachment ends the frame callbacks that capture this; a queued release
        // holds only a weak reference, which is null once the object is gone.
        animating = false;
        vblank.reset();
        permissionsProvider = nullptr;
    }

    double SmoothScrollAnimator::hiResSeconds()
    {
        return juce::Time::getMillisecondCounterHiRes() / 1000.0;
    }

    void SmoothScrollAnimator::stop()
    {
        animating = false;

        // While onVBlank is on the stack, the attachment is the caller and must outlive the call.
        if (inCallback)
            releaseAttachmentLater();
        else
            releaseAttachment();
    }

    void SmoothScrollAnimator::releaseAttachment()
    {
        vblank.reset();
    }

    // The attachment that is calling cannot be destroyed from inside its own callback; left in
    // place it would fire at every refresh for as long as the viewport lives.
    void SmoothScrollAnimator::releaseAttachmentLater()
    {
        juce::MessageManager::callAsync ([weak = juce::WeakReference<SmoothScrollAnimator> (this)]
        {
            // Rechecked at run time, because a new glide may have started meanwhile and needs the
            // same attachment.
            if (auto* self = weak.get())
                if (! self->animating && ! self->inCallback)
                    self->releaseAttachment();
        });
    }

    juce::Point<double> SmoothScrollAnimator::clampTarget (juce::Point<double> point) const
    {
        const auto* viewed = viewport.getViewedComponent();

        if (viewed == nullptr)
            return {};

        const auto limit = [] (double value, int contentSize, int viewSize)
        {
            if (value < 0.0)
                return 0.0;

            // Example: content 1000 high in a 300-high view limits y to 0 to 700; content smaller
            // than the view allows only 0.
            return std::min (value, (double) std::max (0, contentSize - viewSize));
        };

        return { limit (point.x, viewed->getWidth(), viewport.getViewWidth()),
                 limit (point.y, viewed->getHeight(), viewport.getViewHeight()) };
    }

    bool SmoothScrollAnimator::handleWheel (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
    {
        // Any event that is not a notch stops the glide and returns false, so the caller falls
        // back to JUCE's handling.
        if (! enabled || ! SmoothScrollDetail::isDiscreteWheelStep (e, wheel) || viewport.getViewedComponent() == nullptr)
        {
            stop();
            return false;
        }

        const auto p = permissionsProvider != nullptr ? permissionsProvider() : Permissions();
        // A visible scroll bar always allows its axis; a hidden one needs both the owner's
        // permission and room to scroll.
        const bool canV = viewport.getVerticalScrollBar().isVisible() || (p.vertical && viewport.canScrollVertically());
        const bool canH = viewport.getHorizontalScrollBar().isVisible() || (p.horizontal && viewport.canScrollHorizontally());

        if (! canV && ! canH)
        {
            stop();
            return false;
        }

        const auto dx = SmoothScrollDetail::rescaleWheelDistance (wheel.deltaX, stepOf (viewport.getHorizontalScrollBar()));
        const auto dy = SmoothScrollDetail::rescaleWheelDistance (wheel.deltaY, stepOf (viewport.getVerticalScrollBar()));

        juce::Point<double> movement;

        if (dx != 0.0 && dy != 0.0)
        {
            // Movement is negated, so a positive wheel delta moves the view position toward 0.
            if (canH && canV)   movement = { -dx, -dy };
            else if (canH)      movement = { -dx, 0.0 };
            else                movement = { 0.0, -dy };
        }
        else if (canH)
        {
            // A vertical-only notch scrolls vertically unless Shift is held or there is no
            // vertical scrolling, in which case it scrolls horizontally.
            if (dx != 0.0)                                 movement = { -dx, 0.0 };
            else if (canV && ! e.mods.isShiftDown())       movement = { 0.0, -dy };
            else                                           movement = { -dy, 0.0 };
        }
        else
        {
            // With only vertical scrolling and a purely horizontal delta this is zero movement,
            // which the no-change test below turns into a stop.
            movement = { 0.0, -dy };
        }

        const auto v = viewport.getViewPosition();
        // A glide resumes only if nothing else has moved the view since the last frame; otherwise
        // it starts again from the real position.
        const bool resumed = animating && v == lastApplied;

        if (! resumed)
        {
            current = target = v.toDouble();
            lastApplied = v;
        }

        target = clampTarget ({ retarget (current.x, target.x, movement.x),
                                retarget (current.y, target.y, movement.y) });

        // When no whole-pixel change results (at the end of the range, for instance), the glide
        // stops. The event counts as taken only if a glide was already running.
        if (juce::roundToInt (target.x) == v.x && juce::roundToInt (target.y) == v.y)
        {
            stop();
            return resumed;
        }

        // startTime is kept across retargets. An attachment whose delayed release has not yet run
        // is reused.
        if (! animating)
        {
            animating = true;
            startTime = clock();
            lastTimestamp.reset();

            if (vblank == nullptr)
                vblank = std::make_unique<juce::VBlankAttachment> (&viewport, [this] { onVBlank (clock()); });
        }

        return true;
    }

    void SmoothScrollAnimator::onVBlank (double timestampSeconds)
    {
        if (! animating)
            return;

        const auto wasInCallback = inCallback;
        inCallback = true;

        if (! viewport.isShowing())
        {
            animating = false;
            releaseAttachmentLater();
        }
        else
        {
            // The first frame measures from startTime. dt is capped at 0.05 s, so after a stall of
            // 0.3 s the step is computed for 0.05 s.
            auto dt = lastTimestamp.has_value() ? timestampSeconds - *lastTimestamp : clock() - startTime;
            dt = juce::jlimit (0.0, maxFrameSeconds, dt);
            lastTimestamp = timestampSeconds;
            step (dt);
        }

        inCallback = wasInCallback;
    }

    void SmoothScrollAnimator::step (double dt)
    {
        // The view was moved by something other than this animator, so the glide gives up.
        if (viewport.getViewPosition() != lastApplied)
        {
            stop();
            return;
        }

        // Clamped again because the content or view size may have changed since the wheel event.
        target = clampTarget (target);

        // At 60 Hz, dt is about 0.0167 and f is about 0.69, so each frame closes about 31% of the
        // remaining distance: 100 pixels become about 69.
        const auto f = std::exp (-std::max (dt, 0.0) / timeConstantSeconds);
        current += (target - current) * (1.0 - f);

        // Within half a pixel on both axes the glide snaps; the final position is still written
        // below.
        if (std::abs (target.x - current.x) < snapDistance && std::abs (target.y - current.y) < snapDistance)
        {
            current = target;
            stop();
        }

        viewport.setViewPosition (juce::roundToInt (current.x), juce::roundToInt (current.y));
        // Read back rather than using the rounded values, since the viewport may adjust them; the
        // next frame compares against this.
        lastApplied = viewport.getViewPosition();
    }

    //==============================================================================
    SmoothViewport::SmoothViewport (const juce::String& name)
        : juce::Viewport (name),
          animator (*this, [this] { return permissions; }),
          clickStopper (animator)
    {
        // Listening to children as well means a click anywhere on the content ends the glide.
        addMouseListener (&clickStopper, true);
    }

    SmoothViewport::~SmoothViewport()
    {
        removeMouseListener (&clickStopper);
    }

    void SmoothViewport::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
    {
        TAVOLI_WRITTEN_FOR_JUCE_7_0_5 ("JUCE's viewport turns a wheel distance that is not finite into a jump");

        // JUCE would round a NaN or infinite distance into a jump to a garbage position.
        if (! isFinite (wheel))
            return;

        // When the animator takes the event, no other handling runs.
        if (animator.handleWheel (e, wheel))
            return;

        // useMouseWheelMoveIfNeeded is skipped for an enabled notch that the animator declined.
        if (! (animator.isEnabled() && SmoothScrollDetail::isDiscreteWheelStep (e, wheel)))
            if (useMouseWheelMoveIfNeeded (e, wheel))
                return;

        juce::Viewport::mouseWheelMove (e, wheel);
    }

    void SmoothViewport::visibilityChanged()
    {
        // A visibility change, key press or resize ends any glide before the viewport's own
        // handling runs.
        animator.stop();
        juce::Viewport::visibilityChanged();
    }

    bool SmoothViewport::keyPressed (const juce::KeyPress& key)
    {
        animator.stop();
        return juce::Viewport::keyPressed (key);
    }

    void SmoothViewport::resized()
    {
        animator.stop();
        juce::Viewport::resized();
    }
}
