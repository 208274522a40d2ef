#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** While it lives, the file exists but this process cannot open it to read, if the platform
    lets a test arrange that: on Linux its permissions are taken away (which does not stop
    root), on Windows another handle holds it open sharing nothing (a sharing violation). */
class UnopenableFile
{
public:
    explicit UnopenableFile (const juce::File& file);
    ~UnopenableFile();

    /** False when the file can be opened all the same. */
    bool isInEffect() const;

private:
    struct Native;
    std::unique_ptr<Native> native;

    JUCE_DECLARE_NON_COPYABLE (UnopenableFile)
};
