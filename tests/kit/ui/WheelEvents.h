/*
 * Builds wheel events for viewport tests: a plain mouse event on a component plus wheel details,
 * with NaN and infinity at hand for rows with unusable deltas.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <limits>

/** Wheel events for viewport tests: a notch of a real wheel unless a row says otherwise. */
namespace testing_wheel
{
    /* The event is at (10, 10) on c, with c as both event and origin component, a mouse-down time
       of now, zero clicks and no drag. */
    inline juce::MouseEvent event (juce::Component& c, juce::ModifierKeys mods = {})
    {
        const juce::Point<float> at (10.0f, 10.0f);
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods,
                                 juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                 juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                                 juce::MouseInputSource::defaultTiltY, &c, &c, now, at, now, 0, false);
    }

    /* Never reversed. The smooth and inertial flags default to false, as on a notched wheel. */
    inline juce::MouseWheelDetails notch (float deltaX, float deltaY, bool smooth = false, bool inertial = false)
    {
        juce::MouseWheelDetails wheel;
        wheel.deltaX = deltaX;
        wheel.deltaY = deltaY;
        wheel.isReversed = false;
        wheel.isSmooth = smooth;
        wheel.isInertial = inertial;
        return wheel;
    }

    constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
    constexpr float infinity = std::numeric_limits<float>::infinity();
}
