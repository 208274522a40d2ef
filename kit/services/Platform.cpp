/*
 * Cleans raw host names and versions down to a short run of plain characters. The host version is
 * read per platform and cleaned to at most 32 characters.
 */
#include "Platform.h"

namespace tavoli
{
    juce::String cleanText (const juce::String& raw, int maxLength, TrimAgain order)
    {
        static const juce::String allowed ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 ._()+-");
        static const juce::String leading ("._()+-");

        // Leading marks are dropped only after the first trim, so "  .(1.2" loses its spaces, then
        // ".(", and gives "1.2".
        auto text = raw.retainCharacters (allowed).trim();
        int start = 0;

        while (start < text.length() && leading.containsChar (text[start]))
            ++start;

        text = text.substring (start);

        // The second trim catches a space the dropped marks left at the front. With maxLength 4,
        // "abc def" gives "abc " when trimming comes before the cut and "abc" when it follows it.
        return order == TrimAgain::beforeCut ? text.trim().substring (0, maxLength)
                                             : text.substring (0, maxLength).trim();
    }

    juce::String cleanHostApplicationVersion (const juce::String& raw)
    {
        return cleanText (raw, 32, TrimAgain::afterCut);
    }

    juce::String hostApplicationVersion()
    {
        return cleanHostApplicationVersion (readHostApplicationVersion());
    }
}
