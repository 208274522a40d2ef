#pragma once

#include <juce_core/juce_core.h>

namespace tavoli::json
{
    /** Deepest nesting of arrays and objects that parse() accepts. */
    constexpr int maxNestingDepth = 32;

    /** True when the text's arrays and objects nest no deeper than maxDepth (brackets inside
        strings do not count). */
    bool nestsWithin (const juce::String& text, int maxDepth = maxNestingDepth);

    /** True for a JSON object; unlike juce::var::isObject, false for an array. */
    inline bool isObject (const juce::var& value)   { return value.getDynamicObject() != nullptr; }

    /** juce::JSON::parse, but text nested deeper than maxNestingDepth is rejected unparsed
        (JUCE's recursive parser would run out of stack); a rejected or invalid text gives void. */
    juce::var parse (const juce::String& text);

    /** The named property when it is a string, else empty. */
    inline juce::String stringOf (const juce::var& object, const char* name)
    {
        const auto value = object.getProperty (name, {});
        return value.isString() ? value.toString() : juce::String();
    }
}
