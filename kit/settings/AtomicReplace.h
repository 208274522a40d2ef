#pragma once

#include <juce_core/juce_core.h>

namespace tavoli::settings
{
    /** Moves the temporary file over its target in one step, so that a reader that takes no
        lock finds the old file or the new one, never neither; false when it cannot. */
    bool replaceAtomically (const juce::TemporaryFile& temp);
}
