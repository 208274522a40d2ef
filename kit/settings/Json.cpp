#include "Json.h"

#include "kit/JuceVersionCheck.h"

#include <vector>

TAVOLI_WRITTEN_FOR_JUCE_7_0_5 ("walks JSON as JUCE's parser does, and writes it where JUCE's writer writes what is not JSON");

namespace tavoli::json
{
    namespace
    {
        // A step-by-step copy of JUCE 7.0.5's JSONParser (juce_JSON.cpp) that builds nothing and
        // keeps its open arrays and objects on a stack of its own instead of recursing. Every
        // place where JUCE throws gives false here; JUCE's parse would then give void as well.
        class Walker
        {
        public:
            Walker (juce::String::CharPointerType text, int maxDepthToUse)
                : current (text), maxDepth (maxDepthToUse) {}

            // JSON::parse: parseObjectOrArray, and nothing after the first value is read.
            bool walkDocument()
            {
                skipWhitespace();

                if (matchIf ('{'))      return open (object) && walkOpenContainers();
                if (matchIf ('['))      return open (array) && walkOpenContainers();

                return isEOF();   // JUCE gives void for an empty text, an error otherwise
            }

        private:
            enum Container : char { object, array };

            juce::String::CharPointerType current;
            const int maxDepth;
            std::vector<Container> stack;

            void skipWhitespace()             { current = current.findEndOfWhitespace(); }
            juce::juce_wchar readChar()       { return current.getAndAdvance(); }
            juce::juce_wchar peekChar() const { return *current; }
            bool isEOF() const                { return peekChar() == 0; }

            bool matchIf (char c)
            {
                if (peekChar() != (juce::juce_wchar) c)
                    return false;

                ++current;
                return true;
            }

            bool matchString (const char* t)
            {
                while (*t != 0)
                    if (! matchIf (*t++))
                        return false;

                return true;
            }

            bool open (Container kind)
            {
                if ((int) stack.size() >= maxDepth)
                    return false;

                stack.push_back (kind);
                return true;
            }

            // The loops of parseObject and parseArray, resumed after each member or element.
            bool walkOpenContainers()
            {
                bool atStart = true;   // just after the opening bracket or a comma

                while (! stack.empty())
                {
                    if (! atStart)
                    {
                        // After a member or element: skipWhitespace, then ',' or the closing bracket.
                        skipWhitespace();

                        if (matchIf (','))
                        {
                            atStart = true;
                            continue;
                        }

                        if (! matchIf (stack.back() == object ? '}' : ']'))
                            return false;

                        stack.pop_back();
                        continue;
                    }

                    skipWhitespace();
                    bool openedAnother = false;

                    if (stack.back() == array)
                    {
                        if (matchIf (']'))
                        {
                            stack.pop_back();
                            atStart = false;
                            continue;
                        }

                        if (isEOF())
                            return false;
                    }
                    else
                    {
                        const auto c = readChar();

                        if (c == '}')
                        {
                            stack.pop_back();
                            atStart = false;
                            continue;
                        }

                        if (c != '"')
                            return false;

                        int nameLength = 0;

                        if (! walkString ('"', nameLength) || nameLength == 0)   // an Identifier must not be empty
                            return false;

                        skipWhitespace();

                        if (readChar() != ':')
                            return false;
                    }

                    if (! walkValue (openedAnother))
                        return false;

                    atStart = openedAnother;
                }

                return true;
            }

            // parseAny; an array or object is opened and walked by the caller's loop.
            bool walkValue (bool& openedContainer)
            {
                openedContainer = false;
                skipWhitespace();
                const auto originalLocation = current;

                switch (readChar())
                {
                    case '{':   openedContainer = true; return open (object);
                    case '[':   openedContainer = true; return open (array);
                    case '"':   { int n = 0; return walkString ('"', n); }
                    case '\'':  { int n = 0; return walkString ('\'', n); }

                    case '-':
                        skipWhitespace();
                        return walkNumber (true);

                    case '0': case '1': case '2': case '3': case '4':
                    case '5': case '6': case '7': case '8': case '9':
                        current = originalLocation;
                        return walkNumber (false);

                    case 't':   return matchString ("rue");
                    case 'f':   return matchString ("alse");
                    case 'n':   return matchString ("ull");

                    default:    return false;
                }
            }

            // parseString: escapes as JUCE reads them; a zero character ends the text.
            bool walkString (juce::juce_wchar quote, int& length)
            {
                for (;;)
                {
                    auto c = readChar();

                    if (c == quote)
                        return true;

                    if (c == '\\')
                    {
                        c = readChar();

                        if (c == 'u')
                        {
                            c = 0;

                            for (int i = 4; --i >= 0;)
                            {
                                const auto digit = juce::CharacterFunctions::getHexDigitValue (readChar());

                                if (digit < 0)
                                    return false;

                                c = (juce::juce_wchar) ((c << 4) + (juce::juce_wchar) digit);
                            }
                        }
                        else if (c == 'a' || c == 'b' || c == 'f' || c == 'n' || c == 'r' || c == 't')
                        {
                            c = ' ';   // any character but zero
                        }
                    }

                    if (c == 0)
                        return false;

                    ++length;
                }
            }

            // Every exponent in the run of number characters has at most six digits, so that no
            // reading of it can overflow.
            static bool hasShortExponents (juce::String::CharPointerType p)
            {
                for (;;)
                {
                    const auto c = *p;

                    if (c == 'e' || c == 'E')
                    {
                        ++p;

                        if (*p == '+' || *p == '-')
                            ++p;

                        int digits = 0;

                        for (; *p >= '0' && *p <= '9'; ++p)
                            if (++digits > 6)
                                return false;

                        continue;
                    }

                    if (! ((c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-'))
                        return true;

                    ++p;
                }
            }

            // parseNumber. JUCE takes the first character as a digit whatever it is (after a
            // minus sign it can be anything), adds up the digits in a 64-bit integer without an
            // overflow check, and reads a fraction or exponent again from the start.
            bool walkNumber (bool isNegative)
            {
                const auto originalPos = current;
                const auto first = readChar();

                // JUCE would read on past the end of the text.
                if (isNegative && first == 0)
                    return false;

                juce::int64 value = first - '0';   // as JUCE computes it, in juce_wchar arithmetic

                for (;;)
                {
                    const auto lastPos = current;
                    const auto c = readChar();
                    const auto digit = (int) c - '0';

                    if (juce::isPositiveAndBelow (digit, 10))
                    {
                        if (__builtin_mul_overflow (value, (juce::int64) 10, &value)
                             || __builtin_add_overflow (value, (juce::int64) digit, &value))
                            return false;

                        continue;
                    }

                    if (c == 'e' || c == 'E' || c == '.')
                    {
                        // JUCE's readDoubleValue adds up exponent digits in an int unchecked.
                        if (! hasShortExponents (originalPos))
                            return false;

                        current = originalPos;
                        juce::CharacterFunctions::readDoubleValue (current);
                        return true;
                    }

                    if (juce::CharacterFunctions::isWhitespace (c) || c == ',' || c == '}' || c == ']' || c == 0)
                    {
                        current = lastPos;
                        return value != std::numeric_limits<juce::int64>::min() || ! isNegative;
                    }

                    return false;
                }
            }
        };

        // JUCE writes these control characters with short escapes; JSON knows only some of them.
        juce::juce_wchar controlCharacterOf (juce::juce_wchar escape)
        {
            switch (escape)
            {
                case 'a':   return 0x07;
                case 'b':   return 0x08;
                case 'f':   return 0x0c;
                case 'n':   return 0x0a;
                case 'r':   return 0x0d;
                case 't':   return 0x09;
                default:    return 0;
            }
        }
    }

    bool isSafeToParse (const juce::String& text, int maxDepth)
    {
        return Walker (text.getCharPointer(), maxDepth).walkDocument();
    }

    juce::var parse (const juce::String& text)
    {
        if (! isSafeToParse (text))
            return {};

        return juce::JSON::parse (text);
    }

    // Outside strings JUCE's text holds no backslash, and inside them every backslash starts an
    // escape, so each short escape of a control character can be rewritten on its own.
    juce::String toString (const juce::var& value, bool allOnOneLine, int maximumDecimalPlaces)
    {
        const auto text = juce::JSON::toString (value, allOnOneLine, maximumDecimalPlaces);

        if (! text.containsChar ('\\'))
            return text;

        juce::MemoryOutputStream out ((size_t) text.getNumBytesAsUTF8() + 32);

        for (auto p = text.getCharPointer(); ! p.isEmpty();)
        {
            const auto c = p.getAndAdvance();

            if (c != '\\')
            {
                out.appendUTF8Char (c);
                continue;
            }

            const auto escape = p.getAndAdvance();

            if (const auto control = controlCharacterOf (escape))
                out << "\\u" << juce::String::toHexString ((int) control).paddedLeft ('0', 4);
            else
                out << '\\' << juce::String::charToString (escape);
        }

        return out.toUTF8();
    }
}
