// The settings store's reader on arbitrary file text: a read never fails loudly, and a write
// after it succeeds, leaving a JSON object that holds the written value (an invalid text is
// kept aside first).
#include "kit/settings/Json.h"
#include "kit/settings/Settings.h"
#include "support/TemporaryHome.h"

#include <cstdlib>

namespace
{
    TemporaryHome* home = nullptr;
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    home = new TemporaryHome();   // kept for the whole run
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const tavoli::SettingsKey key ("TAVOLI/Fuzz", home->folder);
    const auto file = tavoli::settings::settingsFile (key);
    const auto folder = file.getParentDirectory();
    folder.createDirectory();

    if (! file.replaceWithData (data, size))
        std::abort();

    tavoli::settings::readSection (key, "ui");
    tavoli::settings::getDouble (key, "ui", "scale", 1.0);

    if (! tavoli::settings::setValue (key, "ui", "scale", 1.5))
        std::abort();

    const auto written = tavoli::json::parse (file.loadFileAsString());

    if (! tavoli::json::isObject (written) || (double) written["ui"]["scale"] != 1.5)
        std::abort();

    for (const auto& f : folder.findChildFiles (juce::File::findFiles, false, "*"))
        if (f != file)
            f.deleteFile();

    return 0;
}
