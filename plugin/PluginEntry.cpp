/*
 * JUCE's plugin entry point: each call creates a new processor instance.
 */
#include "../processor/TenuvoProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TenuvoProcessor();
}
