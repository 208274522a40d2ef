#pragma once

#include <juce_core/juce_core.h>

namespace tavoli
{
    /** What the support form hands to the support-request client. */
    struct SupportRequest
    {
        juce::String replyEmail;
        juce::String message;
        juce::String productId;
        juce::String productName;
        juce::String version;
        juce::String platform;
        juce::String format;
        juce::String daw;
        juce::String dawVersion;
        juce::String projectJson;
    };
}
