#pragma once

#include <juce_core/juce_core.h>

/** A fresh folder under the test's home, removed afterwards. */
struct TemporaryFolder
{
    TemporaryFolder()  { folder.createDirectory(); }
    ~TemporaryFolder() { folder.deleteRecursively(); }

    const juce::File folder { juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                                  .getChildFile ("folder-" + juce::Uuid().toString()) };
};
