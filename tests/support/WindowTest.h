#pragma once

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

/** The first check of a test that opens real windows: it runs on the tests' display (the CTest
    fixture "display", tests/support/test-display.sh) with the renderer chosen explicitly. */
inline void expectOnTheTestDisplay()
{
    ASSERT_TRUE (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty())
        << "run on the tests' display (tests/support/test-display.sh)";
    ASSERT_TRUE (juce::SystemStats::getEnvironmentVariable ("TAVOLI_OPENGL", {}).isNotEmpty())
        << "every window test sets TAVOLI_OPENGL";
}
