#include "TemporaryHome.h"
#include "TestFont.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// Every test binary runs on a JUCE message thread, like a plug-in's host, with a home folder
// of its own and the tests' font set up before JUCE starts.
int main (int argc, char** argv)
{
    if (! testing_fonts::useOnlyTheTestFont())
        return 1;

    TemporaryHome home;
    ::testing::InitGoogleTest (&argc, argv);
    int result = 0;

    {
        juce::ScopedJuceInitialiser_GUI juceInit;
        result = RUN_ALL_TESTS();
    }

    return result;
}
