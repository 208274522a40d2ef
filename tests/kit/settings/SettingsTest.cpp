/*
 * Tests the settings store: one settings.json per product folder under the application-data folder
 * or a given base, read and written a section at a time under an in-process lock and a file lock,
 * with its own JSON guard and writer. Writes go through a temporary file that replaces
 * settings.json in one step, so readers without a lock and other processes always see a whole
 * object. The tests pin the exact text after each write, how corrupted, unopenable or refused
 * files are handled, where the lock file lives and which lock folders are refused, bounded waits
 * on a held lock, and concurrent threads and worker processes.
 */
#include "kit/settings/Json.h"
#include "kit/settings/Settings.h"
#include "kit/settings/SettingsFileLock.h"
#include "support/HeldSettingsLock.h"
#include "support/StrictJson.h"
#include "support/UnopenableFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <future>
#include <thread>

#if JUCE_LINUX
 #include <csignal>
 #include <sys/resource.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

using namespace tavoli;

namespace
{
    // The section most tests write; on a first write it comes first and schema follows it.
    const juce::Identifier ui { "ui" };

    /** A fresh folder under the test's home, removed afterwards. */
    struct TempFolder
    {
        TempFolder()  { folder.createDirectory(); }
        ~TempFolder() { folder.deleteRecursively(); }

        // Lives under the test's home, so nothing touches a real user's folders; the Uuid keeps
        // parallel runs apart.
        const juce::File folder { juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                                      .getChildFile ("settings-" + juce::Uuid().toString()) };
    };

    class SettingsStore : public ::testing::Test
    {
    protected:
        TempFolder temp;
        // A key with an explicit base, so the file is base/TAVOLI/Sostra/settings.json, the path
        // held in file.
        const SettingsKey key { "TAVOLI/Sostra", temp.folder };
        const juce::File file { temp.folder.getChildFile ("TAVOLI/Sostra/settings.json") };

        juce::String text() const   { return file.loadFileAsString(); }

        // Writes raw text without any lock, making the folder if needed; the nullptr line feed
        // keeps the text's own line endings.
        void writeFile (const juce::String& content) const
        {
            file.getParentDirectory().createDirectory();
            ASSERT_TRUE (file.replaceWithText (content, false, false, nullptr));
        }

        // Sorted so the comparison does not depend on the order the file system lists entries in.
        juce::StringArray filesInFolder() const
        {
            juce::StringArray names;

            for (const auto& f : file.getParentDirectory().findChildFiles (juce::File::findFiles, false, "*"))
                names.add (f.getFileName());

            names.sort (false);
            return names;
        }

        // Places every name in settings::obsoleteFiles beside the settings file, so a test can see
        // whether a write removes them.
        void addObsoleteFiles() const
        {
            for (auto* name : settings::obsoleteFiles)
                file.getSiblingFile (name).replaceWithText ("{}");
        }

        bool anyObsoleteFile() const
        {
            for (auto* name : settings::obsoleteFiles)
                if (file.getSiblingFile (name).exists())
                    return true;

            return false;
        }
    };

    // Builds an object var whose properties keep the order given, which the store's writer keeps
    // in the file text.
    juce::var object (std::initializer_list<std::pair<const char*, juce::var>> properties)
    {
        juce::var o (new juce::DynamicObject());

        for (const auto& p : properties)
            o.getDynamicObject()->setProperty (p.first, p.second);

        return o;
    }
}

// The guard walks the text as JUCE's parser does: a string opens with either quote, escapes
// of both quotes stay inside it, a minus sign takes any next character as its first digit, and
// nothing after the first value is read. Deep nesting hidden behind any of these is refused.
TEST (Json, GuardReadsTheTextAsJucesParserDoes)
{
    // Gives depth brackets followed by as many closers; nested (32) is 32 levels deep.
    const auto nested = [] (int depth) { return juce::String::repeatedString ("[", depth) + juce::String::repeatedString ("]", depth); };
    const auto deep = nested (40);

    // The limit is 32 levels of arrays or objects. The quote rows check that a quote the guard
    // could take as ending a string cannot hide the deep nesting after it. Integers must fit a
    // signed 64-bit value with room to negate, so -9223372036854775808 is refused; six-digit
    // exponents pass and eleven-digit ones do not.
    const std::vector<std::tuple<const char*, juce::String, bool>> rows {
        { "32 levels", nested (32), true },
        { "33 levels", nested (33), false },
        { "32 levels of objects", juce::String::repeatedString (R"({"a": )", 31) + "{}" + juce::String::repeatedString ("}", 31), true },
        { "brackets inside a string do not count", "{\"a\": \"" + juce::String::repeatedString ("[", 100) + "\"}", true },
        { "brackets inside a single-quoted string do not count", "['" + juce::String::repeatedString ("{", 100) + "', 1]", true },
        { "an escaped quote does not end the string", "{\"a\": \"\\\"" + juce::String::repeatedString ("{", 100) + "\"}", true },
        { "a quote by its code does not end the string", "[\"\\u0022" + juce::String::repeatedString ("[", 100) + "\"]", true },
        { "a double quote inside single quotes, deep nesting after", "['\"', " + deep + "]", false },
        { "a single quote inside double quotes, deep nesting after", "[\"'\", " + deep + "]", false },
        { "an escaped double quote in single quotes, deep nesting after", "['\\\"', " + deep + "]", false },
        { "an escaped single quote in single quotes, deep nesting after", "['\\'', " + deep + "]", false },
        { "an escaped single quote in double quotes, deep nesting after", "[\"\\'\", " + deep + "]", false },
        { "an escaped backslash before the closing quote, deep nesting after", "['\\\\', " + deep + "]", false },
        { "a quote after a minus sign is a digit, deep nesting after", "[-\", " + deep + "]", false },
        { "the hostile 14 KB reply", "['\"', " + nested (7000) + "]", false },
        { "text after the first value is not read", "{} " + juce::String::repeatedString ("[", 100), true },
        { "a minus sign at the very end", "[-", false },
        { "the largest integer", "[9223372036854775807, -9223372036854775807]", true },
        { "an integer that overflows", "[99999999999999999999]", false },
        { "the smallest integer cannot be negated", "[-9223372036854775808]", false },
        { "an exponent of six digits", "[1.5e-999999, 2E+000001]", true },
        { "an exponent that overflows while it is read", "[1e99999999999]", false },
        { "an exponent after a minus sign's odd first digit", "[--1e99999999999]", false },
        { "an unterminated string", "[\"abc", false },
        { "an empty property name", R"({"": 1})", false },
        { "empty text", "", true },
    };

    // Accepted text must parse exactly as JUCE's own parser parses it, compared through JUCE's
    // writer; refused text gives void.
    for (const auto& [name, text, safe] : rows)
    {
        EXPECT_EQ (json::isSafeToParse (text), safe) << name;

        if (safe)
            EXPECT_EQ (juce::JSON::toString (json::parse (text)), juce::JSON::toString (juce::JSON::parse (text))) << name;
        else
            EXPECT_TRUE (json::parse (text).isVoid()) << name;
    }

    // Stray closing brackets do not buy extra depth.
    EXPECT_FALSE (json::isSafeToParse ("]]]]" + nested (33)));

    // isObject is true only for an object, not for any other parsed value.
    EXPECT_FALSE (json::isObject (json::parse ("[1]")));
    EXPECT_TRUE (json::isObject (json::parse ("{}")));
}

// Request bodies are JSON: control characters inside strings are written as \u00XX escapes,
// everything else exactly as JUCE writes it.
TEST (Json, WriterEscapesEveryControlCharacter)
{
    juce::String text ("a");

    for (auto c : { 0x07, 0x1f, 0x0a, 0x09, 0x0d, 0x08, 0x0c })
        text << juce::String::charToString ((juce::juce_wchar) c);

    text << "\\a\"q" << juce::String::charToString ((juce::juce_wchar) 0xe9);

    juce::var body (new juce::DynamicObject());
    body.getDynamicObject()->setProperty ("text", text);
    body.getDynamicObject()->setProperty ("n", 1.5);

    EXPECT_EQ (json::toString (body, true, 15),
               R"({"text": "a\u0007\u001f\u000a\u0009\u000d\u0008\u000c\\a\"q\u00e9", "n": 1.5})");
    // The escaped text parses back, through JUCE, to exactly the original string.
    EXPECT_EQ (juce::JSON::parse (json::toString (body, false, 15))["text"], juce::var (text));
    // Past the first comma, where the text field ends, the output matches JUCE's, so only string
    // escapes differ.
    EXPECT_EQ (json::toString (body, false, 15).fromFirstOccurrenceOf (",", true, false),
               juce::JSON::toString (body, false, 15).fromFirstOccurrenceOf (",", true, false));
}

TEST (SettingsLocation, FolderSpellingsResolveToOneFile)
{
    const auto expected = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                              .getChildFile ("TAVOLI").getChildFile ("Sostra").getChildFile ("settings.json");

    // On Linux the roaming folder is the test home's XDG config folder.
    EXPECT_TRUE (expected.isAChildOf (juce::File::getSpecialLocation (juce::File::userHomeDirectory)));

    // Backslashes, doubled separators and leading or trailing separators all name the same folder.
    for (auto* folder : { "TAVOLI/Sostra", "TAVOLI\\Sostra", "TAVOLI//Sostra/", "\\TAVOLI\\\\Sostra\\" })
        EXPECT_EQ (settings::settingsFile ({ folder }), expected) << folder;

    // A given base replaces the application-data folder and the folder path is kept below it.
    const juce::File base ("/some/where");
    EXPECT_EQ (settings::settingsFile ({ "TAVOLI/Sostra", base }), base.getChildFile ("TAVOLI/Sostra/settings.json"));
}

// The name is "tavoli-settings-" and the lower-case hex of a 64-bit rolling hash of the path's
// UTF-8 bytes: hash = hash * 101 + byte, wrapping past 2^64. For a path "ab": 97 * 101 + 98 =
// 9895, which is 26a7 in hex.
TEST (SettingsLocation, LockNameIsTheHexHashOfThePath)
{
    const juce::File file ("/home/someone/.config/TAVOLI/Sostra/settings.json");

    juce::uint64 hash = 0;

    for (auto c : file.getFullPathName().toStdString())
        hash = hash * 101 + (juce::uint64) (unsigned char) c;

    // 32 bytes hold the 16 hex digits of any 64-bit value plus the terminator.
    char hex[32];
    snprintf (hex, sizeof (hex), "%llx", (unsigned long long) hash);

    EXPECT_EQ (settings::lockName (file), "tavoli-settings-" + juce::String (hex));
}

// An empty folder turns the store off: reads give void or the default, writes return false, and
// neither the base nor the temporary folder gains an entry, so no lock file is made either.
TEST_F (SettingsStore, EmptyFolderTouchesNothing)
{
    const SettingsKey off { "", temp.folder };
    const auto lockFolder = juce::File::getSpecialLocation (juce::File::tempDirectory);
    const auto locksBefore = lockFolder.getNumberOfChildFiles (juce::File::findFilesAndDirectories);

    EXPECT_TRUE (settings::readSection (off, ui).isVoid());
    EXPECT_TRUE (settings::getValue (off, ui, "scale").isVoid());
    EXPECT_EQ (settings::getDouble (off, ui, "scale", 1.5), 1.5);
    EXPECT_FALSE (settings::setValue (off, ui, "scale", 2));
    EXPECT_FALSE (settings::writeSection (off, ui, object ({ { "scale", 2 } })));
    EXPECT_FALSE (settings::updateSection (off, ui, [] (juce::DynamicObject& o) { o.setProperty ("scale", 2); }));

    EXPECT_EQ (temp.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    EXPECT_EQ (lockFolder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), locksBefore);
}

// The file's exact text after each write, starting from no folder at all.
TEST_F (SettingsStore, ExactTextOfFirstWriteAndKeyByKeyEdits)
{
    struct Step
    {
        const char* name;
        std::function<bool()> write;
        const char* expected;
    };

    // Sections keep the order they first appeared in, and the first write appends schema: 1 after
    // the first section, so sections added later come after schema. Existing keys keep their
    // places and setValue adds new keys at the end.
    const std::vector<Step> steps {
        { "first write creates the folders, section first and schema last",
          [&] { return settings::setValue (key, ui, "theme", "catppuccin"); },
          R"({"ui": {"theme": "catppuccin"}, "schema": 1})" },
        { "a second key joins the section",
          [&] { return settings::setValue (key, ui, "themeMode", "light"); },
          R"({"ui": {"theme": "catppuccin", "themeMode": "light"}, "schema": 1})" },
        { "a double keeps its decimals",
          [&] { return settings::setValue (key, ui, "scale", 1.25); },
          R"({"ui": {"theme": "catppuccin", "themeMode": "light", "scale": 1.25}, "schema": 1})" },
        { "an existing key keeps its place",
          [&] { return settings::setValue (key, ui, "theme", "nord"); },
          R"({"ui": {"theme": "nord", "themeMode": "light", "scale": 1.25}, "schema": 1})" },
        { "a new section goes after schema",
          [&] { return settings::writeSection (key, "updates", object ({ { "latest_version", "1.4" }, { "update_available", true } })); },
          R"({"ui": {"theme": "nord", "themeMode": "light", "scale": 1.25}, "schema": 1, "updates": {"latest_version": "1.4", "update_available": true}})" },
        { "a whole section is replaced",
          [&] { return settings::writeSection (key, "updates", object ({ { "latest_version", "1.5" } })); },
          R"({"ui": {"theme": "nord", "themeMode": "light", "scale": 1.25}, "schema": 1, "updates": {"latest_version": "1.5"}})" },
        { "updateSection edits in place",
          [&] { return settings::updateSection (key, ui, [] (juce::DynamicObject& o) { o.setProperty ("themeMode", "dark"); o.setProperty ("openGL", false); }); },
          R"({"ui": {"theme": "nord", "themeMode": "dark", "scale": 1.25, "openGL": false}, "schema": 1, "updates": {"latest_version": "1.5"}})" },
    };

    // The run starts with not even the TAVOLI folder present.
    EXPECT_FALSE (file.getParentDirectory().getParentDirectory().exists());

    for (const auto& step : steps)
    {
        EXPECT_TRUE (step.write()) << step.name;
        EXPECT_EQ (text(), step.expected) << step.name;
    }

    // Nothing but settings.json is left: no temporary file and no lock beside it.
    EXPECT_EQ (filesInFolder(), juce::StringArray ("settings.json"));
    EXPECT_EQ (settings::getValue (key, ui, "theme"), juce::var ("nord"));
    EXPECT_EQ (settings::readSection (key, "updates").getProperty ("latest_version", {}), juce::var ("1.5"));
}

// Every settings file stays JSON that any reader takes: control characters, in the values
// written and in what the file held, are written as \u00XX escapes (JUCE writes U+0007 as \a).
TEST_F (SettingsStore, ControlCharactersAreWrittenAsJsonEscapes)
{
    // The existing file already holds escaped control characters, which must come out escaped
    // again.
    writeFile (R"({"note": "a\u0007b", "ui": {"label": "\u0008\u000c"}})");

    // BEL, tab, carriage return, line feed and U+001F in one value.
    EXPECT_TRUE (settings::setValue (key, ui, "name", juce::String ("x") + juce::String::charToString (7) + "\t\r\n" + juce::String::charToString (0x1f)));
    EXPECT_EQ (text(), R"({"note": "a\u0007b", "ui": {"label": "\u0008\u000c", "name": "x\u0007\u0009\u000d\u000a\u001f"}, "schema": 1})");
    // The escapes in the old text were parsed into real backspace and form feed characters.
    EXPECT_EQ (settings::getValue (key, ui, "label"), juce::var (juce::String ("\b\f")));

    EXPECT_TRUE (strict_json::isValid (text()));
    // JUCE's own output for the same object fails the strict check, which is why the store writes
    // it itself.
    EXPECT_FALSE (strict_json::isValid (juce::JSON::toString (juce::JSON::parse (text()), true, 15))) << "what JUCE writes";
}

TEST_F (SettingsStore, OtherKeysSurviveWrites)
{
    // An unknown top-level key and unknown keys inside the section keep their values and places.
    writeFile (R"({"future": [1, 2], "ui": {"mine": "kept", "theme": "x"}, "schema": 1})");
    EXPECT_TRUE (settings::setValue (key, ui, "theme", "y"));
    EXPECT_EQ (text(), R"({"future": [1, 2], "ui": {"mine": "kept", "theme": "y"}, "schema": 1})");
}

// A file that is not a JSON object reads as empty; the next write keeps its text aside first.
TEST_F (SettingsStore, CorruptedFilesReadAsEmptyAndAreKeptAside)
{
    struct Row
    {
        const char* name;
        juce::String content;
        bool keptAside;
    };

    // Empty or white-space-only text is taken as no file and nothing is kept aside. Anything else
    // that is not an object, including text too deep for the guard, is copied to keptAsideName
    // before the write replaces it.
    const std::vector<Row> rows {
        { "array", "[1, 2, 3]", true },
        { "array of objects", R"([{"ui": {"scale": 3}}])", true },
        { "number", "42", true },
        { "invalid text", "{\"ui\": {\"theme\": ", true },
        { "string", "\"ui\"", true },
        { "nested too deep to parse safely", juce::String::repeatedString ("[", 60000), true },
        { "empty", "", false },
        { "only white space", " \r\n", false },
    };

    for (const auto& row : rows)
    {
        // Removing the whole folder clears the previous row's kept-aside copy, so each row checks
        // its own.
        file.getParentDirectory().deleteRecursively();
        writeFile (row.content);

        EXPECT_TRUE (settings::readSection (key, ui).isVoid()) << row.name;
        EXPECT_EQ (settings::getDouble (key, ui, "scale", 7.0), 7.0) << row.name;
        EXPECT_TRUE (settings::setValue (key, ui, "scale", 2)) << row.name;
        EXPECT_EQ (text(), R"({"ui": {"scale": 2}, "schema": 1})") << row.name;

        const auto aside = file.getSiblingFile (settings::keptAsideName);
        EXPECT_EQ (aside.existsAsFile(), row.keptAside) << row.name;

        if (row.keptAside)
        {
            EXPECT_EQ (aside.loadFileAsString(), row.content) << row.name;
        }
    }
}

// keptAsideName is written once; a later bad file is kept under some other name in the folder, so
// three files remain and the extra one holds the second text.
TEST_F (SettingsStore, AnEarlierKeptFileIsNotOverwritten)
{
    writeFile ("first bad");
    EXPECT_TRUE (settings::setValue (key, ui, "scale", 2));
    writeFile ("second bad");
    EXPECT_TRUE (settings::setValue (key, ui, "scale", 3));

    EXPECT_EQ (file.getSiblingFile (settings::keptAsideName).loadFileAsString(), "first bad");
    EXPECT_EQ (filesInFolder().size(), 3);

    for (const auto& name : filesInFolder())
    {
        if (name != "settings.json" && name != settings::keptAsideName)
        {
            EXPECT_EQ (file.getSiblingFile (name).loadFileAsString(), "second bad") << name;
        }
    }
}

TEST_F (SettingsStore, GetDoubleAcceptsOnlyNumbers)
{
    // 5000000000 is past the 32-bit range, so it checks that large integers also come back as
    // doubles.
    writeFile (R"({"ui": {"int": 2, "double": 1.5, "big": 5000000000, "bool": true, "text": "1.5", "object": {}, "array": [1]}})");

    const std::vector<std::pair<const char*, double>> rows {
        { "int", 2.0 }, { "double", 1.5 }, { "big", 5000000000.0 },
        { "bool", -1.0 }, { "text", -1.0 }, { "object", -1.0 }, { "array", -1.0 }, { "missing", -1.0 },
    };

    // Only integers and doubles are returned; a boolean, a numeric string, an object, an array or
    // a missing key gives the default.
    for (const auto& [name, expected] : rows)
        EXPECT_EQ (settings::getDouble (key, ui, name, -1.0), expected) << name;
}

TEST_F (SettingsStore, ASectionThatIsNotAnObjectIsReplacedOnWrite)
{
    // A section that is a string, an array, null or a number reads as void, and a write replaces
    // it with a fresh object holding only the new key, in the section's old place.
    for (auto* section : { R"("dark")", "[1, 2]", "null", "3" })
    {
        writeFile (R"({"ui": )" + juce::String (section) + R"(, "schema": 1})");
        EXPECT_TRUE (settings::readSection (key, ui).isVoid()) << section;
        EXPECT_TRUE (settings::getValue (key, ui, "scale").isVoid()) << section;
        EXPECT_TRUE (settings::setValue (key, ui, "scale", 1.5)) << section;
        EXPECT_EQ (text(), R"({"ui": {"scale": 1.5}, "schema": 1})") << section;
    }
}

TEST_F (SettingsStore, RefusedWritesLeaveTheFileAlone)
{
    writeFile (R"({"ui": {"scale": 2}, "schema": 1})");
    addObsoleteFiles();

    // A void value, a string, an array and a null update function are each refused before anything
    // is written, so the text stays and the obsolete files survive.
    EXPECT_FALSE (settings::writeSection (key, ui, {}));
    EXPECT_FALSE (settings::writeSection (key, ui, "text"));
    EXPECT_FALSE (settings::writeSection (key, ui, juce::JSON::parse ("[1]")));
    EXPECT_FALSE (settings::updateSection (key, ui, nullptr));

    EXPECT_EQ (text(), R"({"ui": {"scale": 2}, "schema": 1})");
    EXPECT_TRUE (anyObsoleteFile());
}

TEST_F (SettingsStore, EverySuccessfulWriteDeletesTheObsoleteFiles)
{
    writeFile (R"({"ui": {"scale": 2}, "schema": 1})");
    addObsoleteFiles();

    // Even an update that changes nothing rewrites the file, with the same text, and deletes the
    // obsolete files.
    EXPECT_TRUE (settings::updateSection (key, ui, [] (juce::DynamicObject&) {}));
    EXPECT_EQ (text(), R"({"ui": {"scale": 2}, "schema": 1})");
    EXPECT_FALSE (anyObsoleteFile());
}

TEST_F (SettingsStore, AFolderThatCannotBeCreatedFailsTheWrite)
{
    // A plain file named TAVOLI sits where the folder must be made, so making the folder fails;
    // the write returns false and reads find no file.
    temp.folder.getChildFile ("TAVOLI").replaceWithText ("a file where the folder should be");

    EXPECT_FALSE (settings::setValue (key, ui, "scale", 2));
    EXPECT_TRUE (settings::readSection (key, ui).isVoid());
}

#if JUCE_LINUX
// A full disk: the temporary file cannot be written whole. The write reports failure, the file
// keeps its text, no temporary file stays behind and the obsolete files are not deleted.
TEST_F (SettingsStore, AFailedWriteReturnsFalseAndKeepsTheFile)
{
    const juce::String before = R"({"ui": {"scale": 2}, "schema": 1})";
    writeFile (before);
    addObsoleteFiles();

    // Going past RLIMIT_FSIZE raises SIGXFSZ, which would end the process; ignoring it makes the
    // write fail with an error instead.
    std::signal (SIGXFSZ, SIG_IGN);
    rlimit previous {};
    getrlimit (RLIMIT_FSIZE, &previous);
    rlimit small = previous;
    // The existing text is shorter than 64 bytes, while the new text with 200 x's is longer, so
    // only the new write hits the limit.
    small.rlim_cur = 64;
    ASSERT_EQ (setrlimit (RLIMIT_FSIZE, &small), 0);

    const bool written = settings::setValue (key, ui, "theme", juce::String::repeatedString ("x", 200));

    // The limit is restored before any assertion, so the checks and later tests write normally.
    setrlimit (RLIMIT_FSIZE, &previous);

    EXPECT_FALSE (written);
    EXPECT_EQ (text(), before);
    EXPECT_TRUE (anyObsoleteFile());
    // Only settings.json and the obsolete files are present: no temporary file was left.
    EXPECT_EQ (filesInFolder().size(), 1 + (int) std::size (settings::obsoleteFiles));
}

// The lock file lives where only the user can write and no product keeps its settings: the
// user's runtime folder when it is private (the tests' home has one), else TAVOLI/locks in the
// user's cache folder, made for the user alone. Never in the shared temporary folder, where
// another user could plant or hold it, nor beside a settings file, where it would stay in
// another product's folder.
TEST_F (SettingsStore, TheLockLivesInAFolderOnlyTheUserCanWrite)
{
    const auto name = settings::lockName (file);
    const auto runtime = juce::File (juce::SystemStats::getEnvironmentVariable ("XDG_RUNTIME_DIR", {}));
    const auto cache = juce::File (juce::SystemStats::getEnvironmentVariable ("XDG_CACHE_HOME", {}));
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    // Mode 01777 lets every user write this folder, which makes it a runtime folder the store must
    // not use.
    const auto shared = temp.folder.getChildFile ("shared");
    shared.createDirectory();
    chmod (shared.getFullPathName().toRawUTF8(), 01777);

    struct Row
    {
        const char* name;
        juce::String runtimeVariable, cacheVariable;
        juce::File expectedFolder;
    };

    const auto cacheLocks = cache.getChildFile ("TAVOLI/locks");
    const auto otherCache = temp.folder.getChildFile ("other cache");

    // The private runtime folder wins when set; a missing, shared or relative one falls back to
    // TAVOLI/locks under XDG_CACHE_HOME, and a missing or relative cache variable falls back to
    // .cache under home.
    const std::vector<Row> rows {
        { "private runtime folder", runtime.getFullPathName(), cache.getFullPathName(), runtime },
        { "no runtime folder", {}, cache.getFullPathName(), cacheLocks },
        { "a runtime folder others can write", shared.getFullPathName(), cache.getFullPathName(), cacheLocks },
        { "a relative runtime folder", "run", cache.getFullPathName(), cacheLocks },
        { "the cache folder the variable names", {}, otherCache.getFullPathName(), otherCache.getChildFile ("TAVOLI/locks") },
        { "no cache variable", {}, {}, home.getChildFile (".cache/TAVOLI/locks") },
        { "a relative cache variable", {}, "cache", home.getChildFile (".cache/TAVOLI/locks") },
    };

    // An empty value unsets the variable instead of setting it to an empty string.
    const auto setOrUnset = [] (const char* variable, const juce::String& value)
    {
        if (value.isEmpty())
            unsetenv (variable);
        else
            setenv (variable, value.toRawUTF8(), 1);
    };

    for (const auto& row : rows)
    {
        setOrUnset ("XDG_RUNTIME_DIR", row.runtimeVariable);
        setOrUnset ("XDG_CACHE_HOME", row.cacheVariable);

        // lockFile picks its folder from the environment at the time of each call, so each row
        // sees its own variables.
        EXPECT_EQ (SettingsFileLock::lockFile (name).getFullPathName(), row.expectedFolder.getChildFile (name).getFullPathName()) << row.name;
        EXPECT_TRUE (settings::setValue (key, ui, "scale", 2)) << row.name;

        const auto lockFile = row.expectedFolder.getChildFile (name);
        struct stat info {};
        // lstat does not follow links, so the check sees the entry itself: a regular file with
        // mode 0600.
        EXPECT_EQ (lstat (lockFile.getFullPathName().toRawUTF8(), &info), 0) << row.name;
        EXPECT_TRUE (S_ISREG (info.st_mode)) << row.name;
        EXPECT_EQ (info.st_mode & 0777, 0600u) << row.name;
        lockFile.deleteFile();

        // The store makes the fallback folders, so their mode is checked to be 0700; the runtime
        // folder is the test environment's own.
        if (row.expectedFolder != runtime)
        {
            EXPECT_EQ (lstat (row.expectedFolder.getFullPathName().toRawUTF8(), &info), 0) << row.name;
            EXPECT_EQ (info.st_mode & 0777, 0700u) << row.name << ": made for the user alone";
        }

        // Nothing beside settings.json, so the lock was not placed next to it.
        EXPECT_EQ (filesInFolder().joinIntoString (", "), "settings.json") << row.name;
    }

    setenv ("XDG_RUNTIME_DIR", runtime.getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_CACHE_HOME", cache.getFullPathName().toRawUTF8(), 1);

    // Something planted under the lock's name in the shared temporary folder changes nothing.
    juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name).createDirectory();
    EXPECT_TRUE (settings::setValue (key, ui, "scale", 3));
    EXPECT_EQ (settings::getValue (key, ui, "scale"), juce::var (3));
}

// A fallback lock folder that someone else could write is refused: reads give nothing, writes
// fail, and the file is left as it was. Nothing is lost.
TEST_F (SettingsStore, AnUnsafeFallbackLockFolderIsRefused)
{
    const auto runtime = juce::SystemStats::getEnvironmentVariable ("XDG_RUNTIME_DIR", {});
    const auto cache = juce::SystemStats::getEnvironmentVariable ("XDG_CACHE_HOME", {});
    const juce::String before = R"({"ui": {"scale": 2}, "schema": 1})";

    // spoil prepares the TAVOLI/locks folder in the way the row describes and returns false if
    // that could not be done.
    struct Row { const char* name; std::function<bool (const juce::File& locks)> spoil; bool needsRoot = false; };

    const std::vector<Row> rows {
        { "writable by the group", [] (const juce::File& locks) { return locks.createDirectory().wasOk() && chmod (locks.getFullPathName().toRawUTF8(), 0770) == 0; } },
        { "writable by everyone", [] (const juce::File& locks) { return locks.createDirectory().wasOk() && chmod (locks.getFullPathName().toRawUTF8(), 0757) == 0; } },
        { "another user's", [] (const juce::File& locks)
            {
                // chown hands the folder to uid and gid 65534, which only root may do.
                return locks.createDirectory().wasOk() && chmod (locks.getFullPathName().toRawUTF8(), 0700) == 0
                    && chown (locks.getFullPathName().toRawUTF8(), 65534, 65534) == 0;
            }, true },
        { "a link to a private folder", [&] (const juce::File& locks)
            {
                // The link's target is private (0700), yet a link in the folder's place is refused
                // all the same.
                const auto elsewhere = temp.folder.getChildFile ("elsewhere");
                return elsewhere.createDirectory().wasOk() && chmod (elsewhere.getFullPathName().toRawUTF8(), 0700) == 0
                    && locks.getParentDirectory().createDirectory().wasOk() && elsewhere.createSymbolicLink (locks, true);
            } },
    };

    // With no runtime folder the store must use the cache fallback, which the rows spoil.
    unsetenv ("XDG_RUNTIME_DIR");
    std::vector<juce::String> skipped;

    for (const auto& row : rows)
    {
        // A fresh cache folder per row, so one row's spoiled folder cannot affect the next.
        const auto cacheFolder = temp.folder.getChildFile ("cache-" + juce::Uuid().toString());
        setenv ("XDG_CACHE_HOME", cacheFolder.getFullPathName().toRawUTF8(), 1);
        const auto locks = cacheFolder.getChildFile ("TAVOLI/locks");

        // Only root can give a folder away.
        if (row.needsRoot && geteuid() != 0)
        {
            skipped.push_back (row.name);
            continue;
        }

        // A row that could not be arranged counts as a failure rather than a pass.
        if (! row.spoil (locks))
        {
            ADD_FAILURE() << row.name << ": could not be arranged";
            continue;
        }

        writeFile (before);
        EXPECT_TRUE (settings::readSection (key, ui).isVoid()) << row.name;
        EXPECT_EQ (settings::getDouble (key, ui, "scale", 7.0), 7.0) << row.name;
        EXPECT_FALSE (settings::setValue (key, ui, "scale", 3)) << row.name;
        EXPECT_FALSE (settings::updateSection (key, ui, [] (juce::DynamicObject& o) { o.setProperty ("theme", "nord"); })) << row.name;
        EXPECT_EQ (text(), before) << row.name;
        EXPECT_EQ (filesInFolder().joinIntoString (", "), "settings.json") << row.name;
        // Nothing was created in the refused folder, not even a lock file.
        EXPECT_EQ (locks.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0) << row.name;
    }

    setenv ("XDG_RUNTIME_DIR", runtime.toRawUTF8(), 1);
    setenv ("XDG_CACHE_HOME", cache.toRawUTF8(), 1);

    // Skipping after the loop lets the other rows run and report first.
    if (! skipped.empty())
        GTEST_SKIP() << "not checked, as only root can arrange it: " << skipped.front();
}

// Settings stay in JUCE's application-data folder, ~/.config, whatever XDG_CONFIG_HOME holds:
// that is where the maker's other plug-ins look for them, and a user who sets the variable
// later keeps every stored choice.
TEST (SettingsLocation, StayWhereTheMakersOtherPluginsLookWhateverXdgConfigHomeSays)
{
    const auto config = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto elsewhere = home.getChildFile ("elsewhere-" + juce::Uuid().toString());
    const auto elsewherePath = elsewhere.getFullPathName();
    const auto expected = home.getChildFile (".config/TAVOLI/Sostra/settings.json");

    struct Row { const char* name; const char* variable; };

    // An absolute path, no variable, an empty one and a relative one must all resolve to
    // ~/.config.
    for (const auto& row : { Row { "an absolute path", elsewherePath.toRawUTF8() }, Row { "unset", nullptr },
                             Row { "empty", "" }, Row { "a relative path", "elsewhere" } })
    {
        if (row.variable == nullptr)
            unsetenv ("XDG_CONFIG_HOME");
        else
            setenv ("XDG_CONFIG_HOME", row.variable, 1);

        // A key with no base uses JUCE's application-data folder, which ignores XDG_CONFIG_HOME.
        const SettingsKey key ("TAVOLI/Sostra");
        EXPECT_EQ (settings::settingsFile (key).getFullPathName(), expected.getFullPathName()) << row.name;

        EXPECT_TRUE (settings::setValue (key, ui, "scale", 1.5)) << row.name;
        EXPECT_TRUE (expected.existsAsFile()) << row.name;
        EXPECT_EQ (settings::getDouble (key, ui, "scale", 1.0), 1.5) << row.name;
        EXPECT_FALSE (elsewhere.exists()) << row.name;
        // The folders are removed between rows, so each row's existsAsFile check sees its own
        // write.
        expected.getParentDirectory().getParentDirectory().deleteRecursively();
    }

    setenv ("XDG_CONFIG_HOME", config.toRawUTF8(), 1);
}

// The lock file is never opened through a symbolic link planted in its place.
TEST_F (SettingsStore, ALinkInPlaceOfTheLockFileIsRefused)
{
    // The lock file's path in the current lock folder; a link is planted there whose target does
    // not exist.
    const auto lockFile = SettingsFileLock::lockFile (settings::lockName (file));
    const auto target = temp.folder.getChildFile ("link-target");
    ASSERT_TRUE (target.createSymbolicLink (lockFile, true));

    EXPECT_FALSE (settings::setValue (key, ui, "scale", 2));
    EXPECT_TRUE (settings::readSection (key, ui).isVoid());
    // The target was not created, so the store did not open the lock through the link.
    EXPECT_FALSE (target.exists());

    // Removing the link lets later tests take the lock.
    lockFile.deleteFile();
}
#endif

// A file that exists but cannot be opened (permissions, a sharing violation) is neither
// replaced nor kept aside: reads give empty, writes fail and leave it as it is.
TEST_F (SettingsStore, AFileThatCannotBeOpenedIsLeftAlone)
{
    const juce::String before = R"({"ui": {"scale": 2}, "schema": 1, "other": [1]})";
    writeFile (before);

    bool read = true, set = true, updated = true, section = true;

    {
        // The blocking lasts only for this scope, so the text can be read afterwards.
        UnopenableFile blocked (file);

        if (! blocked.isInEffect())
            GTEST_SKIP() << "this process can open any file (root ignores permissions)";

        read = ! settings::readSection (key, ui).isVoid();
        set = settings::setValue (key, ui, "theme", "nord");
        updated = settings::updateSection (key, ui, [] (juce::DynamicObject& o) { o.setProperty ("scale", 3); });
        section = settings::writeSection (key, "updates", object ({ { "latest_version", "1.4" } }));
    }

    EXPECT_FALSE (read);
    EXPECT_FALSE (set);
    EXPECT_FALSE (updated);
    EXPECT_FALSE (section);
    // The file keeps its text and nothing was kept aside or left beside it.
    EXPECT_EQ (text(), before);
    EXPECT_EQ (filesInFolder(), juce::StringArray ("settings.json"));
}

// A peer that holds the lock and never lets go: a call gives up after the store's time-out,
// and at once when its thread is asked to stop. Nothing is read or written.
TEST_F (SettingsStore, AHeldLockIsWaitedForBoundedlyAndAStopEndsTheWait)
{
    writeFile (R"({"ui": {"scale": 2}, "schema": 1})");

    // The peer holds the file lock for this settings file until release() is called.
    testing_settings::HeldSettingsLock peer (file);

    const auto started = juce::Time::getMillisecondCounterHiRes();
    EXPECT_FALSE (settings::setValue (key, ui, "scale", 3));
    EXPECT_TRUE (settings::readSection (key, ui).isVoid());
    const auto waited = juce::Time::getMillisecondCounterHiRes() - started;
    // Each of the two calls waits out the full time-out, so together they take about twice
    // defaultTimeoutMs; 50 ms allow for timer grain.
    EXPECT_GE (waited, 2.0 * SettingsFileLock::defaultTimeoutMs - 50);
    EXPECT_LT (waited, 2.0 * SettingsFileLock::defaultTimeoutMs + 3000);   // a guard against hanging, not a timing claim

    struct Writer : public juce::Thread
    {
        Writer (const SettingsKey& k) : juce::Thread ("writer"), key (k) {}
        // Called on a juce::Thread, the store's wait watches for a request to exit; written starts
        // true so false shows the call returned failure.
        void run() override   { written = settings::setValue (key, "ui", "scale", 4); }
        const SettingsKey& key;
        std::atomic<bool> written { true };
    } writer (key);

    writer.startThread();
    // 100 ms puts the writer inside its wait for the lock before it is stopped.
    juce::Thread::sleep (100);
    ASSERT_TRUE (writer.isThreadRunning());

    const auto stopped = juce::Time::getMillisecondCounterHiRes();
    writer.signalThreadShouldExit();
    // Ending within half the time-out shows the stop, not the time-out, ended the wait.
    EXPECT_TRUE (writer.waitForThreadToExit (SettingsFileLock::defaultTimeoutMs / 2));
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - stopped, SettingsFileLock::defaultTimeoutMs / 2);
    EXPECT_FALSE (writer.written.load());

    // Once the peer lets go, the file is unchanged and a write succeeds again.
    peer.release();
    EXPECT_EQ (text(), R"({"ui": {"scale": 2}, "schema": 1})");
    EXPECT_TRUE (settings::setValue (key, ui, "scale", 5));
}

// Threads of one process: the store's lock and the file lock together lose no update.
TEST_F (SettingsStore, ThreadsLoseNoUpdate)
{
    // 200 read-modify-write updates per thread; a missing n converts to 0, so the first update
    // writes 1.
    const auto increment = [&]
    {
        for (int i = 0; i < 200; ++i)
            settings::updateSection (key, "counters", [] (juce::DynamicObject& o) { o.setProperty ("n", (int) o.getProperty ("n") + 1); });
    };

    std::thread a (increment), b (increment);
    a.join();
    b.join();

    // 400 means each of the 2 × 200 increments survived.
    EXPECT_EQ (settings::getValue (key, "counters", "n"), juce::var (400));
}

// Processes that write at once into a product folder that does not exist yet all make it and
// all write: none fails because another made a folder first. The workers wait for one start,
// so that they meet where the folders are made.
TEST_F (SettingsStore, ProcessesMakingTheFolderAtOnceAllWrite)
{
    // SOSTRA_SETTINGS_WORKER is the worker program's path, given by the build.
    const juce::File worker (SOSTRA_SETTINGS_WORKER);
    constexpr int workerCount = 6;

    // Four rounds, each in a new base, so each round starts with no product folder.
    for (int round = 0; round < 4; ++round)
    {
        const auto base = temp.folder.getChildFile ("round" + juce::String (round));
        base.createDirectory();
        const auto start = base.getChildFile ("start");
        const SettingsKey stress { "TAVOLI/Stress", base };

        std::vector<std::unique_ptr<juce::ChildProcess>> workers;

        for (int i = 0; i < workerCount; ++i)
        {
            workers.push_back (std::make_unique<juce::ChildProcess>());
            // Arguments: the base, this worker's name, a count of 1 and the start file to wait
            // for.
            ASSERT_TRUE (workers.back()->start (juce::StringArray { worker.getFullPathName(), base.getFullPathName(),
                                                                    "w" + juce::String (i), "1", start.getFullPathName() }, 0));
        }

        // Files named start.* in the base are counted as the workers' ready signals.
        const auto allReady = [&] { return base.getNumberOfChildFiles (juce::File::findFiles, "start.*") == workerCount; };
        const auto deadline = juce::Time::getMillisecondCounter() + 60000;

        while (! allReady() && juce::Time::getMillisecondCounter() < deadline)
            juce::Thread::sleep (1);

        ASSERT_TRUE (allReady()) << "round " << round << ": the workers did not get ready";
        // Creating the start file releases all workers at once.
        ASSERT_TRUE (start.create());

        for (auto& w : workers)
        {
            EXPECT_TRUE (w->waitForProcessToFinish (60000));
            EXPECT_EQ (w->getExitCode(), 0u) << "round " << round << ": a worker's write failed";
        }

        const auto counters = settings::readSection (stress, "counters");
        // Each worker adds 1 to total, so a total of 6 means every write landed.
        EXPECT_EQ (counters.getProperty ("total", {}), juce::var (6)) << "round " << round << ": " << juce::JSON::toString (counters, true);
    }
}

// Two processes each add 1000 to one counter while this one reads the file without any lock:
// no update is lost, every read sees a whole JSON object, and no temporary file is left.
TEST_F (SettingsStore, TwoProcessesLoseNoUpdateAndReadersSeeWholeFiles)
{
    const juce::File worker (SOSTRA_SETTINGS_WORKER);
    const SettingsKey stress { "TAVOLI/Stress", temp.folder };
    const auto stressFile = settings::settingsFile (stress);

    juce::ChildProcess first, second;
    // Each worker adds 1000 under its own name and to a shared total.
    ASSERT_TRUE (first.start (juce::StringArray { worker.getFullPathName(), temp.folder.getFullPathName(), "first", "1000" }, 0));
    ASSERT_TRUE (second.start (juce::StringArray { worker.getFullPathName(), temp.folder.getFullPathName(), "second", "1000" }, 0));

    int reads = 0, invalid = 0, missing = 0;
    bool seen = false;

    // Once the file exists it is replaced in one step, so it is never found missing.
    while (first.isRunning() || second.isRunning())
    {
        if (! stressFile.existsAsFile())
        {
            // Before the first write the file does not exist, so it counts as missing only after
            // it has once been seen.
            missing += seen ? 1 : 0;
            continue;
        }

        seen = true;
        ++reads;
        const auto parsed = juce::JSON::parse (stressFile.loadFileAsString());

        // A read is invalid if it is not an object or lacks schema: 1.
        if (! parsed.isObject() || parsed.getProperty ("schema", {}) != juce::var (1))
            ++invalid;
    }

    EXPECT_TRUE (first.waitForProcessToFinish (60000));
    EXPECT_TRUE (second.waitForProcessToFinish (60000));
    EXPECT_EQ (first.getExitCode(), 0u);
    EXPECT_EQ (second.getExitCode(), 0u);

    EXPECT_GT (reads, 0);
    EXPECT_EQ (invalid, 0);
    EXPECT_EQ (missing, 0);

    const auto counters = settings::readSection (stress, "counters");
    EXPECT_EQ (counters.getProperty ("total", {}), juce::var (2000));
    EXPECT_EQ (counters.getProperty ("first", {}), juce::var (1000));
    EXPECT_EQ (counters.getProperty ("second", {}), juce::var (1000));

    // Only settings.json is left in the stress folder, so no temporary file survived.
    EXPECT_EQ (stressFile.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}
