#include "ThemeAttachment.h"

#include "RoundedShapes.h"
#include "SystemDarkMode.h"
#include "ThemeSelection.h"
#include "kit/settings/Json.h"
#include "kit/settings/Settings.h"

namespace tavoli
{
ThemeAttachment::ThemeAttachment (juce::Component& ownerIn, SettingsKey key)
    : owner (&ownerIn), settingsKey (std::move (key))
{
    lastFileSelection = theme::readSelection (settingsKey);
    theme::apply (lastFileSelection, theme::isSystemDark());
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

    const auto text = settings::settingsFile (settingsKey).loadFileAsString();

    if (text == lastSettingsText)
        return;

    const auto root = json::parse (text);

    if (! json::isObject (root))
        return;

    lastSettingsText = text;

    const auto ui = root.getProperty (theme::keys::ui, {});
    const auto stored = theme::parseSelection (ui.getProperty (theme::keys::theme, {}),
                                               ui.getProperty (theme::keys::themeMode, {}));

    if (stored == lastFileSelection)
        return;

    lastFileSelection = stored;
    theme::apply (stored, theme::isSystemDark());
}

void ThemeAttachment::themeChanged()
{
    lastSettingsText = {};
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
