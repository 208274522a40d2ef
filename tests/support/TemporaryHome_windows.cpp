#include "TemporaryHome.h"

#include <windows.h>

#include <cstdlib>

namespace
{
    // The key that stands in for the current user's key in this process, kept open while it
    // does. (Wine does not read the folders from a volatile key.)
    juce::String userKeyName;
    HKEY userKey = nullptr;

    void setVariable (const char* name, const juce::File& value)
    {
        _putenv_s (name, value.getFullPathName().toRawUTF8());
    }

    bool setFolder (HKEY folders, const wchar_t* name, const juce::File& folder)
    {
        const auto path = folder.getFullPathName();
        const auto bytes = (DWORD) (((size_t) path.length() + 1) * sizeof (wchar_t));

        return folder.createDirectory().wasOk()
            && ::RegSetValueExW (folders, name, 0, REG_EXPAND_SZ,
                                 reinterpret_cast<const BYTE*> (path.toWideCharPointer()), bytes) == ERROR_SUCCESS;
    }
}

// The temporary folder comes from the environment, but the application-data folders come from
// the current user's "User Shell Folders" key whatever the environment says: this process reads
// the current user's keys from a key of its own that names folders in the home.
void TemporaryHome::redirectUserFolders()
{
    const auto tmp = folder.getChildFile ("tmp");

    setVariable ("HOME", folder);
    setVariable ("TEMP", tmp);
    setVariable ("TMP", tmp);

    userKeyName = "Software\\SostraTestHomes\\" + juce::Uuid().toString();
    HKEY folders = nullptr;

    if (::RegCreateKeyExW (HKEY_CURRENT_USER, userKeyName.toWideCharPointer(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                           KEY_ALL_ACCESS, nullptr, &userKey, nullptr) != ERROR_SUCCESS)
    {
        userKey = nullptr;
        return;
    }

    if (::RegCreateKeyExW (userKey, L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders", 0, nullptr,
                           REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &folders, nullptr) == ERROR_SUCCESS)
    {
        const auto appData = folder.getChildFile ("AppData");
        const bool ready = setFolder (folders, L"AppData", appData.getChildFile ("Roaming"))
                        && setFolder (folders, L"Local AppData", appData.getChildFile ("Local"));
        ::RegCloseKey (folders);

        // Without both folders the process keeps the real key, and the tests of where the
        // settings live fail.
        if (ready)
            ::RegOverridePredefKey (HKEY_CURRENT_USER, userKey);
    }
}

void TemporaryHome::restoreUserFolders()
{
    if (userKey == nullptr)
        return;

    ::RegOverridePredefKey (HKEY_CURRENT_USER, nullptr);
    ::RegCloseKey (userKey);
    ::RegDeleteTreeW (HKEY_CURRENT_USER, userKeyName.toWideCharPointer());
    ::RegDeleteKeyW (HKEY_CURRENT_USER, L"Software\\SostraTestHomes");   // once no other test process uses it
    userKey = nullptr;
}
