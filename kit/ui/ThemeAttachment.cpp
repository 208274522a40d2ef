#include "ThemeAttachment.h"

#include "RoundedShapes.h"
#include "SystemDarkMode.h"
#include "ThemeSelection.h"
#include "kit/settings/Settings.h"

namespace tavoli
{
ThemeAttachment::ThemeAttachment (juce::Component& ownerIn, SettingsKey key)
    : owner (&ownerIn), settingsKey (std::move (key))
{
    theme::apply (theme::readSelection (settingsKey), theme::isSystemDark());
    theme::applyToLookAndFeel (juce::Desktop::getInstance().getDefaultLookAndFeel());

    theme::currentPalette().listeners.add (this);
    theme::addSystemDarkModeListener (this);

    // No text is remembered yet: a write that lands while this runs is seen at the first tick.
    owner->addMouseListener (this, true);
    startTimer (250);
}

ThemeAttachment::~ThemeAttachment()
{
    stopTimer();
    owner->removeMouseListener (this);
    theme::removeSystemDarkModeListener (this);
    theme::removeListener (this);
}

void ThemeAttachment::syncWithSharedTheme()
{
    if (theme::openPickerCount > 0)
        return;

    readFileIfChanged();

    if (! fileSelection.has_value() || *fileSelection == theme::currentPalette().selection
          || theme::keepsUnsavedChoice (settings::settingsFile (settingsKey), *fileSelection))
        return;

    theme::apply (*fileSelection, theme::isSystemDark());
}

// An unchanged file costs one stat; a text that is not an object is not parsed again until the
// file changes.
void ThemeAttachment::readFileIfChanged()
{
    const auto file = settings::settingsFile (settingsKey);

    // Taken before the read: a file replaced meanwhile shows a new stamp at the next look.
    const auto stamp = settings::FileStamp::of (file);

    if (stamp.known && stamp == lastStamp)
        return;

    lastStamp = stamp;
    const auto text = file.loadFileAsString();

    if (! stamp.known)
    {
        if (textKept && text == lastSettingsText)
            return;

        lastSettingsText = text;
        textKept = true;
    }
    else
    {
        lastSettingsText = {};
        textKept = false;
    }

    fileSelection = theme::selectionInText (text);
}

void ThemeAttachment::themeChanged()
{
    theme::applyToLookAndFeel (juce::Desktop::getInstance().getDefaultLookAndFeel());

    if (onThemeChanged)
        onThemeChanged();

    owner->sendLookAndFeelChange();
    owner->repaint();
}

void ThemeAttachment::darkModeSettingChanged()
{
    theme::apply (theme::currentPalette().selection, theme::isSystemDark());
}

void ThemeAttachment::timerCallback()
{
    syncWithSharedTheme();
}

void ThemeAttachment::mouseEnter (const juce::MouseEvent&)
{
    syncWithSharedTheme();
}
}
