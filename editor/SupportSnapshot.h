#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The plug-in's saved state wrapped for a support request: one line of JSON with a format tag,
    the product, the time it was taken and the state in JUCE's base-64 text form; empty when the
    processor has no state. Message thread. */
juce::String buildSupportSnapshotJson (juce::AudioProcessor& processor, juce::Time savedAt = juce::Time::getCurrentTime());
