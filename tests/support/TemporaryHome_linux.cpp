#include "TemporaryHome.h"

#include <cstdlib>
#include <sys/stat.h>

namespace
{
    void setVariable (const char* name, const juce::File& value)
    {
        setenv (name, value.getFullPathName().toRawUTF8(), 1);
    }
}

// JUCE derives every per-user folder from the home and the XDG variables.
void TemporaryHome::redirectUserFolders()
{
    const auto tmp = folder.getChildFile ("tmp");

    setVariable ("HOME", folder);
    setVariable ("XDG_CONFIG_HOME", folder.getChildFile (".config"));
    setVariable ("XDG_DATA_HOME", folder.getChildFile (".local/share"));
    setVariable ("XDG_CACHE_HOME", folder.getChildFile (".cache"));
    setVariable ("XDG_STATE_HOME", folder.getChildFile (".local/state"));
    setVariable ("TMPDIR", tmp);
    setVariable ("TEMP", tmp);
    setVariable ("TMP", tmp);

    // The user's private runtime folder, where the settings store keeps its lock files.
    const auto runtime = folder.getChildFile ("run");
    runtime.createDirectory();
    chmod (runtime.getFullPathName().toRawUTF8(), 0700);
    setVariable ("XDG_RUNTIME_DIR", runtime);
}

void TemporaryHome::restoreUserFolders() {}
