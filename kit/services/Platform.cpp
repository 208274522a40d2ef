#include "Platform.h"

namespace tavoli
{
    juce::String cleanHostApplicationVersion (const juce::String& raw)
    {
        static const juce::String allowed ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 ._()+-");

        auto text = raw.retainCharacters (allowed).trim();

        while (text.isNotEmpty() && juce::String ("._()+-").containsChar (text[0]))
            text = text.substring (1);

        return text.substring (0, 32).trim();
    }

    juce::String hostApplicationVersion()
    {
        return cleanHostApplicationVersion (readHostApplicationVersion());
    }
}
