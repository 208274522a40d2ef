/*
 * Serves the kit's per-product settings.json. Each public call takes storeLock, resolves the key's
 * file, checks or makes its folder, takes the file's cross-process lock and only then reads the
 * whole root, so every read-modify-write sees the latest file. readRoot records how the text was
 * found, and writeRoot uses that record to refuse unreadable files, keep a copy of invalid ones,
 * stamp "schema", write a temporary sibling and replace the file with it. The other-product calls
 * share the locking and reading, but accept only a missing file or an object root, and write
 * without keeping anything aside or deleting anything.
 */
#include "Settings.h"

#include "AtomicReplace.h"
#include "Json.h"
#include "SettingsFileLock.h"

namespace tavoli::settings
{
    // Held for the whole of each call, before the file lock; the Windows file lock counts on it to
    // keep one thread from entering its named mutex twice.
    juce::CriticalSection storeLock;

    namespace
    {
        struct Root
        {
            // none covers both a missing file and one that is empty or only whitespace; invalid
            // means readable text that does not parse to a JSON object, such as "[1]" or text
            // nested deeper than json::parse accepts.
            enum class Text { none, object, invalid, unreadable };

            juce::var object;
            Text text = Text::none;
        };

        // A file that exists but cannot be read stays as it is: no write may start from an empty
        // root in its place. Only a file that was read and is not a JSON object is replaced.
        Root readRoot (const juce::File& file)
        {
            // Every outcome starts from an empty object, so a missing, blank, invalid or
            // unreadable file still gives callers an object to edit; only the text field tells
            // them apart.
            Root root { new juce::DynamicObject() };

            if (! file.existsAsFile())
                return root;

            juce::FileInputStream in (file);

            if (in.failedToOpen())
            {
                root.text = Root::Text::unreadable;
                return root;
            }

            const auto text = in.readEntireStreamAsString();

            // A failure part-way through the read counts as unreadable too, so a truncated text is
            // never taken for invalid and replaced.
            if (in.getStatus().failed())
            {
                root.text = Root::Text::unreadable;
                return root;
            }

            auto parsed = json::parse (text);

            if (json::isObject (parsed))
            {
                root.object = parsed;
                root.text = Root::Text::object;
            }
            else if (text.trim().isNotEmpty())
            {
                root.text = Root::Text::invalid;
            }

            return root;
        }

        bool keepAside (const juce::File& file)
        {
            auto target = file.getSiblingFile (keptAsideName);

            // When an earlier copy already holds the name, a fresh sibling name is picked so that
            // copy is not overwritten.
            if (target.exists())
                target = target.getNonexistentSibling();

            // A failed copy makes writeRoot give up, so an invalid file is never replaced without
            // its copy.
            return file.copyFileTo (target);
        }

        // Writes and checks the text itself: a short write or a failed flush fails the call.
        bool writeText (const juce::File& file, const juce::String& text)
        {
            const auto* utf8 = text.toRawUTF8();
            // Counts the bytes of the UTF-8 form rather than characters, because the size check
            // below compares with the file's length in bytes.
            const auto numBytes = strlen (utf8);

            {
                // Scoped so the stream is closed before the file's size is read.
                juce::FileOutputStream out (file);

                if (! out.openedOk() || ! out.write (utf8, numBytes))
                    return false;

                out.flush();

                if (out.getStatus().failed())
                    return false;
            }

            // Catches a write that the stream reported as done but that left fewer bytes on disk.
            return file.getSize() == (juce::int64) numBytes;
        }

        bool writeRoot (const juce::File& file, const Root& root)
        {
            auto* object = root.object.getDynamicObject();

            if (object == nullptr || root.text == Root::Text::unreadable)
                return false;

            if (root.text == Root::Text::invalid && ! keepAside (file))
                return false;

            // Set on every own write, replacing any value the file held.
            object->setProperty ("schema", 1);

            // The one-line text holds no line break, so none is written.
            const auto text = json::toString (root.object, true, 15);

            // The temporary file sits beside the target; when writing or replacing fails,
            // TemporaryFile deletes it on destruction.
            juce::TemporaryFile temp (file);

            if (! writeText (temp.getFile(), text) || ! replaceAtomically (temp))
                return false;

            // Only reached after a successful replace; a failed delete is ignored and does not
            // fail the write.
            for (auto* name : obsoleteFiles)
                file.getSiblingFile (name).deleteFile();

            return true;
        }

        // Another process may make the same folders at the same moment: JUCE's createDirectory
        // then fails on the one it did not make itself, though the folder is there.
        bool createFolder (const juce::File& folder)
        {
            // Retries up to 16 times without waiting between tries; a folder that appears
            // meanwhile counts as success.
            for (int attempt = 0; attempt < 16; ++attempt)
                if (folder.createDirectory().wasOk() || folder.isDirectory())
                    return true;

            return false;
        }

        // Reads of a missing folder find nothing and take no lock, and so do edits of another
        // product's file; writes of the product's own file create the folder first.
        enum class Folder { mustExist, create };

        // Runs the operation on the root with both locks held; the fallback when they cannot be
        // had.
        template <typename Result, typename Operation>
        Result withLockedRoot (const SettingsKey& key, Folder folderRule, Result fallback, Operation&& operation)
        {
            const juce::ScopedLock sl (storeLock);

            const auto file = settingsFile (key);
            const auto folder = file.getParentDirectory();

            // For mustExist, a missing folder returns the fallback before any lock is taken; for
            // create, a folder that cannot be made does the same.
            if (folderRule == Folder::mustExist ? ! folder.isDirectory() : ! createFolder (folder))
                return fallback;

            // The name hashes the full path, so every process and module resolving the same file
            // contends for the same lock.
            SettingsFileLock fileLock (lockName (file));

            if (! fileLock.enter())
                return fallback;

            // The file is read only after both locks are held, so no other writer can change it
            // between this read and the operation's write.
            auto result = operation (file, readRoot (file));
            fileLock.exit();
            return result;
        }

        juce::var sectionOf (const juce::var& root, const juce::Identifier& section)
        {
            auto value = root.getProperty (section, {});
            // A section held as an array, string or number reads as void, the same as a missing
            // one.
            return json::isObject (value) ? value : juce::var();
        }

        juce::var takeOrCreateSection (juce::var& root, const juce::Identifier& section)
        {
            auto value = sectionOf (root, section);

            // A non-object value under the section's name is replaced by an empty object, so that
            // value is lost at the next write.
            if (! json::isObject (value))
            {
                value = new juce::DynamicObject();
                root.getDynamicObject()->setProperty (section, value);
            }

            return value;
        }
    }

    juce::File defaultFolder (const juce::String& folder)
    {
        // JUCE's folder, where the maker's other plug-ins look for each other's files.
        auto dir = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);

        // Empty tokens are skipped; for example "Maker//Product\\Sub" gives the data folder's
        // Maker/Product/Sub.
        for (const auto& token : juce::StringArray::fromTokens (folder, "/\\", {}))
            if (token.isNotEmpty())
                dir = dir.getChildFile (token);

        return dir;
    }

    juce::File settingsFile (const SettingsKey& key)
    {
        // A default-constructed overrideBaseDir means none; otherwise the key's folder is taken
        // relative to it.
        const auto folder = key.overrideBaseDir == juce::File() ? defaultFolder (key.folder)
                                                                : key.overrideBaseDir.getChildFile (key.folder);
        return folder.getChildFile ("settings.json");
    }

    juce::String lockName (const juce::File& file)
    {
        return "tavoli-settings-" + juce::String::toHexString (file.getFullPathName().hashCode64());
    }

    juce::var readSection (const SettingsKey& key, const juce::Identifier& section)
    {
        // A key without a folder reads as void and touches no file; the writers below return false
        // for it likewise.
        if (key.folder.isEmpty())
            return {};

        // A missing folder gives void without taking the file lock.
        return withLockedRoot (key, Folder::mustExist, juce::var(), [&] (const juce::File&, const Root& root)
        {
            return sectionOf (root.object, section);
        });
    }

    juce::var getValue (const SettingsKey& key, const juce::Identifier& section, const juce::Identifier& name)
    {
        const auto object = readSection (key, section);
        // A missing section or property gives void.
        return json::isObject (object) ? object.getProperty (name, {}) : juce::var();
    }

    double getDouble (const SettingsKey& key, const juce::Identifier& section, const juce::Identifier& name, double fallback)
    {
        const auto value = getValue (key, section, name);

        // Only numbers count: a string such as "1.5", or a bool, gives the fallback.
        if (value.isDouble() || value.isInt() || value.isInt64())
            return (double) value;

        return fallback;
    }

    bool setValue (const SettingsKey& key, const juce::Identifier& section, const juce::Identifier& name, const juce::var& value)
    {
        if (key.folder.isEmpty())
            return false;

        return withLockedRoot (key, Folder::create, false, [&] (const juce::File& file, Root root)
        {
            // The section is created when missing, so the first write of a value also creates its
            // section and, through writeRoot, the file.
            takeOrCreateSection (root.object, section).getDynamicObject()->setProperty (name, value);
            return writeRoot (file, root);
        });
    }

    bool writeSection (const SettingsKey& key, const juce::Identifier& section, const juce::var& object)
    {
        if (key.folder.isEmpty() || ! json::isObject (object))
            return false;

        return withLockedRoot (key, Folder::create, false, [&] (const juce::File& file, Root root)
        {
            // The caller's object is stored as the section as given, replacing every property the
            // section held before.
            root.object.getDynamicObject()->setProperty (section, object);
            return writeRoot (file, root);
        });
    }

    bool updateSection (const SettingsKey& key, const juce::Identifier& section, std::function<void (juce::DynamicObject&)> edit)
    {
        if (key.folder.isEmpty() || edit == nullptr)
            return false;

        return withLockedRoot (key, Folder::create, false, [&] (const juce::File& file, Root root)
        {
            auto object = takeOrCreateSection (root.object, section);
            // The callback edits the stored section in place; a missing section was already
            // attached by takeOrCreateSection.
            edit (*object.getDynamicObject());
            root.object.getDynamicObject()->setProperty (section, object);
            return writeRoot (file, root);
        });
    }

    //==============================================================================
    namespace
    {
        // The root of another product's file when it may be edited: the file is missing or
        // holds a JSON object (a blank, unreadable or invalid file is left to its owner). Void
        // otherwise.
        juce::var editableRoot (const juce::File& file, const Root& root)
        {
            // A missing file yields readRoot's fresh empty object, so the edit can create the
            // file.
            if (! file.exists())
                return root.object;

            // existsAsFile rules out a folder named settings.json, which readRoot reads as
            // Text::none.
            if (root.text != Root::Text::object || ! file.existsAsFile())
                return {};

            return root.object;
        }

        // The section of an editable root: an object, void when missing; false when it is
        // something else.
        bool editableSection (const juce::var& root, const juce::Identifier& section, juce::var& result)
        {
            result = root.getProperty (section, {});

            if (result.isVoid() || json::isObject (result))
                return true;

            result = juce::var();
            return false;
        }
    }

    bool readOtherProductSection (const SettingsKey& key, const juce::Identifier& section, juce::var& result)
    {
        // Cleared first so every false return leaves the result void.
        result = juce::var();

        if (key.folder.isEmpty())
            return false;

        // A missing folder gives false here, before any lock is taken.
        return withLockedRoot (key, Folder::mustExist, false, [&] (const juce::File& file, const Root& root)
        {
            const auto object = editableRoot (file, root);
            return json::isObject (object) && editableSection (object, section, result);
        });
    }

    bool updateOtherProductSection (const SettingsKey& key, const juce::Identifier& section,
                                    std::function<bool (juce::DynamicObject&)> edit)
    {
        if (key.folder.isEmpty() || edit == nullptr)
            return false;

        return withLockedRoot (key, Folder::mustExist, false, [&] (const juce::File& file, const Root& root)
        {
            auto object = editableRoot (file, root);
            juce::var sectionObject;

            if (! json::isObject (object) || ! editableSection (object, section, sectionObject))
                return false;

            // Taken before writing, since the file exists afterwards.
            const auto created = ! file.exists();

            // A missing section is handed to the callback as an empty object.
            if (sectionObject.isVoid())
                sectionObject = new juce::DynamicObject();

            // A callback that returns false leaves the file untouched and makes the call return
            // false.
            if (! edit (*sectionObject.getDynamicObject()))
                return false;

            // The folder is checked again after the callback has run, so no temporary file is made
            // in a folder that has gone.
            if (! file.getParentDirectory().isDirectory())
                return false;

            object.getDynamicObject()->setProperty (section, sectionObject);

            // Only a file this call creates gets "schema"; an existing file keeps whatever it had,
            // including no schema at all.
            if (created)
                object.getDynamicObject()->setProperty ("schema", 1);

            juce::TemporaryFile temp (file);
            // Unlike writeRoot, nothing is kept aside and no obsolete file is deleted.
            return writeText (temp.getFile(), json::toString (object, true, 15)) && replaceAtomically (temp);
        });
    }
}
