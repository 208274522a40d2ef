#pragma once

#include <juce_core/juce_core.h>

/** A fresh home folder for this test process, with the per-user folders JUCE derives from it
    (configuration, application data, temporary files), so that nothing a test does (settings,
    lock files) touches the real user's files. Made before JUCE starts, removed at the end. */
class TemporaryHome
{
public:
    TemporaryHome();
    ~TemporaryHome();

    const juce::File folder;

private:
    /** The platform's layer: points the process's per-user folders into the folder, and back. */
    void redirectUserFolders();
    void restoreUserFolders();

    JUCE_DECLARE_NON_COPYABLE (TemporaryHome)
};
