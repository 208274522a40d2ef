#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>

/** Linux: a stand-in for xdg-open first on the PATH for the fixture's lifetime, which only
    records what it is given: one line per start, the count of its arguments and each argument,
    each followed by "|". No real browser ever opens. */
class RecordingBrowser
{
public:
    RecordingBrowser()
        : bin (juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("browser-" + juce::Uuid().toString())),
          record (bin.getChildFile ("record.txt")),
          oldPath (juce::SystemStats::getEnvironmentVariable ("PATH", {}))
    {
        bin.createDirectory();
        const auto launcher = bin.getChildFile ("xdg-open");
        launcher.replaceWithText ("#!/bin/sh\nline=\"$#|\"\nfor a in \"$@\"; do line=\"$line$a|\"; done\n"
                                  "printf '%s\\n' \"$line\" >> '" + record.getFullPathName() + "'\n", false, false, "\n");
        launcher.setExecutePermission (true);
        setenv ("PATH", (bin.getFullPathName() + ":" + oldPath).toRawUTF8(), 1);
    }

    ~RecordingBrowser()
    {
        setenv ("PATH", oldPath.toRawUTF8(), 1);
        bin.deleteRecursively();
    }

    /** Every start so far, "1|<address>|" for a start with one address. */
    juce::StringArray starts() const
    {
        juce::StringArray lines;
        lines.addLines (record.loadFileAsString());
        lines.removeEmptyStrings();
        return lines;
    }

    /** Waits up to two seconds for that many starts; the launcher runs detached. */
    juce::StringArray waitForStarts (int count) const
    {
        for (int i = 0; i < 200 && starts().size() < count; ++i)
            juce::Thread::sleep (10);

        return starts();
    }

    static juce::String startOf (const juce::String& address)   { return "1|" + address + "|"; }

    const juce::File bin, record;

private:
    const juce::String oldPath;
};
