#pragma once

#include <juce_core/juce_core.h>

namespace tavoli::settings
{
    /** Tells one state of a file from another without reading it: the file's identity (every
        settings write replaces the file, so a new file shows a change even within the clock's
        resolution), its size and its modification time. */
    struct FileStamp
    {
        /** The stamp of the file; not known when it cannot be had (no file, no access). */
        static FileStamp of (const juce::File& file);

        bool known = false;
        juce::uint64 volume = 0, identity = 0;
        juce::int64 size = 0, modified = 0;   // modified: in the platform's own ticks

        bool operator== (const FileStamp& o) const noexcept
        {
            return known == o.known && volume == o.volume && identity == o.identity && size == o.size && modified == o.modified;
        }

        bool operator!= (const FileStamp& o) const noexcept   { return ! operator== (o); }
    };
}
