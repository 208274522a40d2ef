#pragma once

#include <juce_core/juce_core.h>

namespace tavoli
{
    /** The outcome of one support request, delivered on the message thread. */
    struct SupportResponse
    {
        bool ok = false;
        int httpStatus = 0;
        juce::String message;
        juce::String requestId;
    };
}
