#pragma once

#include <juce_core/juce_core.h>

namespace tavoli::json
{
    /** Deepest nesting of arrays and objects that parse() accepts. */
    constexpr int maxNestingDepth = 32;

    /** True when juce::JSON::parse reads the text without nesting arrays and objects deeper
        than maxDepth and without stepping outside what it handles safely (an integer that
        overflows while it is read, a minus sign at the end of the text). The text is walked
        exactly as JUCE's parser walks it, both quote kinds and every escape included, without
        recursion; a text that JUCE would reject also gives false. */
    bool isSafeToParse (const juce::String& text, int maxDepth = maxNestingDepth);

    /** True for a JSON object; unlike juce::var::isObject, false for an array. */
    inline bool isObject (const juce::var& value)   { return value.getDynamicObject() != nullptr; }

    /** juce::JSON::parse of a text that isSafeToParse; any other text gives void unparsed. */
    juce::var parse (const juce::String& text);

    /** juce::JSON::toString, but every control character inside a string is written as a
        \u00XX escape (JUCE writes U+0007 as "\a", which is not JSON). */
    juce::String toString (const juce::var& value, bool allOnOneLine, int maximumDecimalPlaces);

    /** The named property when it is a string, else empty. */
    inline juce::String stringOf (const juce::var& object, const char* name)
    {
        const auto value = object.getProperty (name, {});
        return value.isString() ? value.toString() : juce::String();
    }
}
