#pragma once

#include <juce_core/juce_core.h>

#include <cstring>

/** Whether a text is one JSON value as RFC 8259 defines it, with nothing but white space after
    it: what a strict reader other than JUCE's takes (JUCE's own parser accepts more, "\a" in a
    string for one). */
namespace strict_json
{
    class Checker
    {
    public:
        explicit Checker (const char* utf8) : p (utf8) {}

        bool document()
        {
            skipWhitespace();

            if (! value (0))
                return false;

            skipWhitespace();
            // "1 2" fails here: the first value is accepted, but text remains.
            return *p == 0;
        }

    private:
        // A value nested more than 512 levels below the top is rejected, even a scalar.
        static constexpr int maxDepth = 512;
        const char* p;

        static bool isDigit (char c)   { return c >= '0' && c <= '9'; }

        void skipWhitespace()
        {
            while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')
                ++p;
        }

        bool literal (const char* word)
        {
            const auto n = std::strlen (word);

            // strncmp stops at the text's end, so "tru" fails. "trueX" passes here and fails later
            // on the X.
            if (std::strncmp (p, word, n) != 0)
                return false;

            p += n;
            return true;
        }

        bool value (int depth)
        {
            if (depth > maxDepth)
                return false;

            switch (*p)
            {
                case '{':   return container ('}', depth);
                case '[':   return container (']', depth);
                case '"':   return string();
                case 't':   return literal ("true");
                case 'f':   return literal ("false");
                case 'n':   return literal ("null");
                // Any other first character, including the end of the text, falls to number, which
                // rejects it.
                default:    return number();
            }
        }

        // An object's members or an array's elements.
        bool container (char close, int depth)
        {
            const bool isObject = close == '}';
            ++p;
            skipWhitespace();

            // "{}" and "[]" are accepted, with or without white space inside.
            if (*p == close)
            {
                ++p;
                return true;
            }

            for (;;)
            {
                if (isObject)
                {
                    // An object's keys must be strings: {a:1} fails here.
                    if (! string())
                        return false;

                    skipWhitespace();

                    if (*p++ != ':')
                        return false;

                    skipWhitespace();
                }

                if (! value (depth + 1))
                    return false;

                skipWhitespace();

                // After a comma another value is required, so "[1,]" fails when value meets ']'.
                if (*p == ',')
                {
                    ++p;
                    skipWhitespace();
                    continue;
                }

                // "[1 2]" fails because '2' is not the closing character.
                return *p++ == close;
            }
        }

        bool string()
        {
            if (*p++ != '"')
                return false;

            for (;;)
            {
                const auto c = (unsigned char) *p++;

                if (c == '"')
                    return true;

                // The text's terminating 0 is below 0x20, so an unterminated string fails. Bytes
                // of 0x80 and above pass unchecked.
                if (c < 0x20)   // a raw control character, or the end of the text
                    return false;

                if (c != '\\')
                    continue;

                const auto escape = *p++;

                if (escape == 'u')
                {
                    // The text's end has no hex value, so reading stops there with false.
                    for (int i = 0; i < 4; ++i)
                        if (juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) *p++) < 0)
                            return false;
                }
                else if (escape == 0 || std::strchr ("\"\\/bfnrt", escape) == nullptr)
                {
                    return false;
                }
            }
        }

        bool number()
        {
            if (*p == '-')
                ++p;

            // A leading 0 takes no more digits, so "01" leaves '1' behind and the document fails.
            if (*p == '0')
                ++p;
            else if (*p >= '1' && *p <= '9')
                while (isDigit (*p))
                    ++p;
            else
                return false;

            if (*p == '.')
            {
                // At least one digit must follow the point: "1." fails.
                if (! isDigit (*++p))
                    return false;

                while (isDigit (*p))
                    ++p;
            }

            if (*p == 'e' || *p == 'E')
            {
                ++p;

                if (*p == '+' || *p == '-')
                    ++p;

                // At least one digit must follow the exponent and its sign: "1e" and "1e+" fail.
                if (! isDigit (*p))
                    return false;

                while (isDigit (*p))
                    ++p;
            }

            return true;
        }
    };

    inline bool isValid (const juce::String& text)
    {
        return Checker (text.toRawUTF8()).document();
    }
}
