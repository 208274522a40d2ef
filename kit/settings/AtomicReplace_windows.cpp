#include "AtomicReplace.h"

#include <windows.h>

namespace tavoli::settings
{
    // JUCE replaces through ReplaceFile, which takes the target away before the new file gets
    // its name. A rename over the target is one step, but it is refused while anyone has the
    // target open: readers hold it only for a moment, so the rename is tried again for up to
    // half a second before JUCE's way is taken.
    bool replaceAtomically (const juce::TemporaryFile& temp)
    {
        const auto source = temp.getFile().getFullPathName();
        const auto target = temp.getTargetFile().getFullPathName();
        const auto giveUpAt = juce::Time::getMillisecondCounter() + 500;

        for (;;)
        {
            if (::MoveFileExW (source.toWideCharPointer(), target.toWideCharPointer(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
                return true;

            const auto error = ::GetLastError();

            if ((error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) || juce::Time::getMillisecondCounter() >= giveUpAt)
                break;

            ::Sleep (1);
        }

        return temp.overwriteTargetFileWithTemporary();
    }
}
