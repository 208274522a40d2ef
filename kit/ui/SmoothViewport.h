#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>

namespace tavoli
{
    /** Turns discrete mouse-wheel steps into a glide toward a target position: once per display
        refresh the view moves an exponential step closer and snaps within half a pixel.
        Anything else that moves the view ends the glide. Message thread only. */
    class SmoothScrollAnimator
    {
    public:
        /** Whether the animator may scroll along an axis whose scroll bar is hidden. */
        struct Permissions
        {
            bool vertical = false;
            bool horizontal = false;
        };

        using PermissionsProvider = std::function<Permissions()>;

        /** Remaining distance shrinks by a factor e every this many seconds. */
        static constexpr double timeConstantSeconds = 0.045;
        static constexpr double maxFrameSeconds = 0.05;
        static constexpr double snapDistance = 0.5;

        SmoothScrollAnimator (juce::Viewport& viewportToScroll, PermissionsProvider provider);
        ~SmoothScrollAnimator();

        /** True when the wheel event was taken (a glide started, went on or was retargeted). */
        bool handleWheel (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel);

        /** Ends a glide. Inside a frame callback the attachment that is calling is released
            afterwards, from the message loop. */
        void stop();

        /** Wheel steps glide only while enabled; off at construction. */
        void setEnabled (bool shouldGlide) noexcept   { enabled = shouldGlide; }
        bool isEnabled() const noexcept               { return enabled; }

        bool isAnimating() const noexcept             { return animating; }
        bool hasVBlankAttachment() const noexcept     { return vblank != nullptr; }
        juce::Point<double> getTarget() const noexcept    { return target; }
        juce::Point<double> getCurrent() const noexcept   { return current; }

        /** The target limited to the scrollable range of the viewed component. */
        juce::Point<double> clampTarget (juce::Point<double> point) const;

        /** The frame callback; the attachment calls it with the clock read inside the callback.
            Public so that a test can drive frames with a clock of its own. */
        void onVBlank (double timestampSeconds);

        /** One frame of the approach over dt seconds. */
        void step (double dt);

        /** Seconds on a monotonic clock; the high-resolution counter unless a test replaces it. */
        std::function<double()> clock;

        static double hiResSeconds();

    private:
        void releaseAttachment();
        void releaseAttachmentLater();

        juce::Viewport& viewport;
        PermissionsProvider permissionsProvider;
        std::unique_ptr<juce::VBlankAttachment> vblank;
        juce::Point<double> current, target;
        juce::Point<int> lastApplied;
        double startTime = 0.0;
        std::optional<double> lastTimestamp;
        bool animating = false;
        bool inCallback = false;
        bool enabled = false;

        JUCE_DECLARE_WEAK_REFERENCEABLE (SmoothScrollAnimator)
        JUCE_DECLARE_NON_COPYABLE (SmoothScrollAnimator)
    };

    namespace SmoothScrollDetail
    {
        /** A notch of a real wheel: neither smooth nor inertial, a finite non-zero delta, and no
            Ctrl, Alt or mouse button held (Shift is allowed). */
        bool isDiscreteWheelStep (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel);

        /** delta x 14 x step pixels, at least one pixel in the delta's direction; 0 for a zero
            or non-finite delta. */
        double rescaleWheelDistance (float delta, int step);

        /** Any mouse press inside the viewport ends the glide. */
        class ClickStopper : public juce::MouseListener
        {
        public:
            explicit ClickStopper (SmoothScrollAnimator& a) : animator (&a) {}
            void mouseDown (const juce::MouseEvent&) override   { animator->stop(); }

        private:
            SmoothScrollAnimator* animator;
        };
    }

    /** A viewport whose wheel notches can glide. With gliding off (as built) every wheel event
        takes JUCE's own viewport handling; a wheel event whose delta is not finite is ignored
        either way. */
    class SmoothViewport : public juce::Viewport
    {
    public:
        explicit SmoothViewport (const juce::String& name = {});
        ~SmoothViewport() override;

        void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
        void visibilityChanged() override;
        bool keyPressed (const juce::KeyPress& key) override;
        void resized() override;

        void setSmoothScrollingEnabled (bool shouldGlide) noexcept   { animator.setEnabled (shouldGlide); }
        bool isSmoothScrollingEnabled() const noexcept               { return animator.isEnabled(); }

        SmoothScrollAnimator& getAnimator() noexcept   { return animator; }

        /** Set by the owner; read by the animator at each wheel event. */
        SmoothScrollAnimator::Permissions permissions;

    private:
        SmoothScrollAnimator animator;
        SmoothScrollDetail::ClickStopper clickStopper;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SmoothViewport)
    };
}
