// The settings store's reader on arbitrary file text: a read never fails loudly, and a write
// after it succeeds, leaving a JSON object that holds the written value (an invalid text is
// kept aside first). Every file written, the product's own and another product's edited in
// place, is JSON that a strict reader takes.
#include "kit/settings/Json.h"
#include "kit/settings/Settings.h"
#include "support/StrictJson.h"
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

    const auto text = file.loadFileAsString();
    const auto written = tavoli::json::parse (text);

    if (! tavoli::json::isObject (written) || (double) written["ui"]["scale"] != 1.5 || ! strict_json::isValid (text))
        std::abort();

    // Another product's file is edited only when it holds an object, and then stays JSON.
    const tavoli::SettingsKey other ("TAVOLI/FuzzOther", home->folder);
    const auto otherFile = tavoli::settings::settingsFile (other);
    otherFile.getParentDirectory().createDirectory();

    if (! otherFile.replaceWithData (data, size))
        std::abort();

    const bool edited = tavoli::settings::updateOtherProductSection (other, "ui", [] (juce::DynamicObject& ui)
    {
        ui.setProperty ("theme", "gruvbox");
        return true;
    });

    if (edited && ! strict_json::isValid (otherFile.loadFileAsString()))
        std::abort();

    for (const auto& f : folder.findChildFiles (juce::File::findFiles, false, "*"))
        if (f != file)
            f.deleteFile();

    return 0;
}
