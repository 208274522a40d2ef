#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// Every test binary runs on a JUCE message thread, like a plug-in's host.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juceInit;
    return RUN_ALL_TESTS();
}
