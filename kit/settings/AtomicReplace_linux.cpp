#include "AtomicReplace.h"

namespace tavoli::settings
{
    // JUCE renames the temporary file over the target, which is one step.
    bool replaceAtomically (const juce::TemporaryFile& temp)
    {
        return temp.overwriteTargetFileWithTemporary();
    }
}
