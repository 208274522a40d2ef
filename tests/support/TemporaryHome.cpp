/*
 * Creates a uniquely named home under the system temporary directory, redirects the per-user
 * folders into it, and undoes both.
 */
#include "TemporaryHome.h"

TemporaryHome::TemporaryHome()
    : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                  .getChildFile ("sostra-test-" + juce::Uuid().toString()))
{
    // Made before redirecting because the temporary-file variables point here.
    folder.getChildFile ("tmp").createDirectory();
    redirectUserFolders();
}

TemporaryHome::~TemporaryHome()
{
    restoreUserFolders();
    folder.deleteRecursively();
}
