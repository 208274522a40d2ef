#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** While it lives, the file exists but this process cannot open it to read: on Linux the
    process has one file descriptor left (enough for a lock file, not for the file), on Windows
    another handle holds it open in a way that refuses JUCE's reading (a sharing violation). */
class UnopenableFile
{
public:
    explicit UnopenableFile (const juce::File& file);
    ~UnopenableFile();

private:
    struct Native;
    std::unique_ptr<Native> native;

    JUCE_DECLARE_NON_COPYABLE (UnopenableFile)
};
