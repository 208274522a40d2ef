/*
 * Keeps the editor's pixel size equal to a logical layout size times a scale, and remembers a
 * scale the user chose. The constructor reads the stored scale and, with a free aspect, a stored
 * logical size. start then applies the stored scale or a fitted one and starts the save timer.
 * Every change runs through applyScale, which sets the constrainer's limits, sizes the editor and
 * marks only user choices as dirty; editorResized feeds host and corner resizes back into it,
 * telling drags apart by the Constrainer's flags. The timer writes a dirty choice once changes
 * stop, and the destructor writes any choice still pending.
 */
#include "EditorScaling.h"

#include "PopupMenuPlacement.h"
#include "kit/settings/Settings.h"

#include <cmath>

namespace tavoli
{
    namespace
    {
        // Section and keys under which the scale and the free-aspect logical size are kept; the
        // constructor reads and saveSettings writes the same ones.
        const juce::Identifier uiSection { "ui" };
        const juce::Identifier scaleKey { "scale" };
        const juce::Identifier logicalWidthKey { "logicalWidth" };
        const juce::Identifier logicalHeightKey { "logicalHeight" };

        // Rounds a scaled size to whole pixels but never below 1, so a tiny scale or a zero
        // logical size still gives a non-empty size; 0.4 rounds to 0 and becomes 1.
        int atLeastOne (double v)   { return std::max (1, juce::roundToInt (v)); }
    }

    //==============================================================================
    void EditorScaling::Constrainer::resizeStart()   { dragging = true; }
    // The resize corner calls resizeStart before a drag and resizeEnd after it, so dragging is
    // true only in between.
    void EditorScaling::Constrainer::resizeEnd()     { dragging = false; }

    void EditorScaling::Constrainer::applyBoundsToComponent (juce::Component& c, juce::Rectangle<int> bounds)
    {
        // applyingDrag takes the value of dragging only for this call and reverts when the setter
        // leaves scope, so editorResized, reached from inside the base call, sees true only for
        // bounds a drag applies.
        const juce::ScopedValueSetter<bool> applying (applyingDrag, dragging);
        juce::ComponentBoundsConstrainer::applyBoundsToComponent (c, bounds);
    }

    // The font is replaced by the button's own menu font each time showMenu runs.
    EditorScaling::MenuLookAndFeel::MenuLookAndFeel()
        : popupFont (14.0f)
    {
    }

    juce::Font EditorScaling::MenuLookAndFeel::getPopupMenuFont()
    {
        return popupFont;
    }

    //==============================================================================
    EditorScaling::EditorScaling (juce::AudioProcessorEditor& editorToSize, Constrainer& constrainerToUse,
                                  juce::String settingsFolder, Options optionsToUse)
        : options (optionsToUse),
          constrainer (constrainerToUse),
          editor (editorToSize),
          settingsKey (std::move (settingsFolder))
    {
        logicalWidth = options.logicalWidth;
        logicalHeight = options.logicalHeight;

        // Validated by the first setScale.
        scale = settings::getDouble (settingsKey, uiSection, scaleKey, options.defaultScale);
        // A key never written reads as void, which tells a stored scale from getDouble's fallback;
        // start uses this to choose between the stored scale and fitToScreen.
        hasStoredScale = ! settings::getValue (settingsKey, uiSection, scaleKey).isVoid();

        if (options.freeAspect)
        {
            // A missing or out-of-range stored size keeps the fixed logical size from the options.
            logicalWidth = readLogicalSize (logicalWidthKey, logicalWidth, options.minLogicalWidth, options.maxLogicalWidth);
            logicalHeight = readLogicalSize (logicalHeightKey, logicalHeight, options.minLogicalHeight, options.maxLogicalHeight);
        }

        // saveSettings writes these only after a user choice has replaced them, since dirty and
        // these values are set together.
        chosenScale = scale;
        chosenLogicalWidth = logicalWidth;
        chosenLogicalHeight = logicalHeight;

        setName ("UI scaling");
        setTooltip ("Choose UI size. Drag the bottom-right corner to resize.");
        setWantsKeyboardFocus (true);
        setMouseClickGrabsKeyboardFocus (false);
        focusRingCornerSize = 0.0f;
        setMouseCursor (juce::MouseCursor::PointingHandCursor);
        // A click opens the preset menu.
        onClick = [this] { showMenu(); };
    }

    EditorScaling::~EditorScaling()
    {
        // Stops the timer so no save tick runs while the object is torn down.
        stopTimer();

        // An open menu draws with menuLookAndFeel, a member destroyed with this button, so it is
        // closed first.
        if (menuOpen)
            juce::PopupMenu::dismissAllActiveMenus();

        // Writes a user choice the timer had not yet saved; does nothing if none is pending or
        // start never ran.
        saveSettings();
    }

    // A missing key yields the fallback; a non-finite or out-of-range value yields it too, so with
    // a range of 400 to 1600 a stored 2000 gives the fallback, while 812.6 becomes 813.
    int EditorScaling::readLogicalSize (const juce::Identifier& name, int fallback, int min, int max) const
    {
        const auto v = settings::getDouble (settingsKey, uiSection, name, (double) fallback);

        if (std::isfinite (v) && (double) min <= v && v <= (double) max)
            return juce::roundToInt (v);

        return fallback;
    }

    double EditorScaling::clampToLimits (double value) const noexcept
    {
        // Clamps into minScale..maxScale; if the limits cross, minScale wins because it is tested
        // first.
        return value < options.minScale ? options.minScale : std::min (options.maxScale, value);
    }

    //==============================================================================
    void EditorScaling::start()
    {
        // ready gates applyScale, editorResized and saveSettings, so nothing sizes the editor or
        // writes settings before this call.
        ready = true;
        // A ratio of 0 lets the corner drag to any aspect; otherwise it is logical width over
        // height, e.g. 800 by 600 gives 1.333.
        constrainer.setFixedAspectRatio (options.freeAspect ? 0.0
                                                            : (double) options.logicalWidth / (double) options.logicalHeight);

        // Opening at a stored size is not a new choice: nothing is written for it.
        if (hasStoredScale)
            applyScale (scale, false);
        else
            fitToScreen();

        // Each tick saves only once saveDelayMs has passed since the last change, so a drag is
        // written once after it settles.
        startTimer (saveDelayMs);
    }

    void EditorScaling::setScale (double wanted)
    {
        applyScale (wanted, true);
    }

    void EditorScaling::applyScale (double wanted, bool byUser)
    {
        if (! ready)
            return;

        // applying stays true through setSize below, so the editor's resized, which calls
        // editorResized, returns without feeding the new size back in.
        const juce::ScopedValueSetter<bool> applyingNow (applying, true);

        // A non-finite, non-positive or too-large request falls back to the default rather than
        // being clamped: a stored 5.0 with maxScale 2.0 opens at defaultScale, while 0.1 with
        // minScale 0.5 is clamped up to 0.5.
        if (! std::isfinite (wanted) || wanted <= 0.0 || wanted > options.maxScale)
            wanted = options.defaultScale;

        scale = clampToLimits (wanted);

        // With a free aspect the pixel limits scale with the current scale over the logical range;
        // otherwise they span minScale to maxScale at the fixed size, e.g. 800 wide from 0.5 to
        // 2.0 gives 400 to 1600 pixels.
        if (options.freeAspect)
            constrainer.setSizeLimits (atLeastOne (options.minLogicalWidth * scale),
                                       atLeastOne (options.minLogicalHeight * scale),
                                       juce::roundToInt (options.maxLogicalWidth * scale),
                                       juce::roundToInt (options.maxLogicalHeight * scale));
        else
            constrainer.setSizeLimits (atLeastOne (options.logicalWidth * options.minScale),
                                       atLeastOne (options.logicalHeight * options.minScale),
                                       atLeastOne (options.logicalWidth * options.maxScale),
                                       atLeastOne (options.logicalHeight * options.maxScale));

        // Pixels are logical size times scale: 800 by 600 at 1.15 gives 920 by 690. The host may
        // grant another size, which the line below reads back.
        editor.setSize (atLeastOne (logicalWidth * scale), atLeastOne (logicalHeight * scale));

        // The scale follows the pixels the host granted, within the limits: a host that grants
        // more than the largest size must not leave a scale the next opening reads as invalid.
        if (! options.freeAspect)
            scale = clampToLimits ((double) editor.getWidth() / (double) options.logicalWidth);

        // A scale of 1.15 shows as "UI 115%".
        setButtonText ("UI " + juce::String (juce::roundToInt (scale * 100.0)) + "%");

        if (byUser)
        {
            // The chosen values are taken here, so a later host resize that changes the scale does
            // not change what gets written.
            dirty = true;
            chosenScale = scale;
            chosenLogicalWidth = logicalWidth;
            chosenLogicalHeight = logicalHeight;
        }

        // Every change, by the user or not, restarts the quiet period the timer waits for.
        lastChangeMs = juce::Time::getMillisecondCounter();
    }

    void EditorScaling::editorResized()
    {
        if (! ready || applying)
            return;

        // Hosts hide an editor by sizing it to nothing; that is no size to follow.
        if (editor.getWidth() <= 0 || editor.getHeight() <= 0)
            return;

        // A resize made while the constrainer applies a drag is the user's choice; any other is
        // applied but not saved.
        const auto byUser = constrainer.isApplyingDrag();

        if (! options.freeAspect)
        {
            // The scale comes from the granted width, e.g. 920 pixels over a logical 800 gives
            // 1.15. Capping at maxScale first keeps an oversized host width clamped, instead of
            // reset to the default by applyScale's too-large rule.
            applyScale (std::min ((double) editor.getWidth() / (double) options.logicalWidth, options.maxScale), byUser);
            return;
        }

        // The scale stays and the logical size follows the pixels, rounded and kept in range: 1000
        // pixels at 1.25 gives 800. std::max keeps the range non-empty if the maximum is below the
        // minimum.
        logicalWidth = juce::jlimit (options.minLogicalWidth, std::max (options.minLogicalWidth, options.maxLogicalWidth),
                                     juce::roundToInt ((double) editor.getWidth() / scale));
        logicalHeight = juce::jlimit (options.minLogicalHeight, std::max (options.minLogicalHeight, options.maxLogicalHeight),
                                      juce::roundToInt ((double) editor.getHeight() / scale));
        // Resizes the editor to the rounded logical size times the scale and updates the limits.
        applyScale (scale, byUser);
    }

    //==============================================================================
    double EditorScaling::fitScale (const Options& o, int width, int height, juce::Rectangle<int> userArea)
    {
        // Leaves a 32-pixel width margin and a 72-pixel height margin in the user area; an empty
        // area gives 0, which returns the target unchecked.
        const auto availableWidth = userArea.isEmpty() ? 0 : userArea.getWidth() - 32;
        const auto availableHeight = userArea.isEmpty() ? 0 : userArea.getHeight() - 72;
        const auto target = o.defaultScale < o.minScale ? o.minScale : std::min (o.maxScale, o.defaultScale);

        const auto fits = [&] (double s)
        {
            return width * s <= (double) availableWidth && height * s <= (double) availableHeight;
        };

        // With logical 800 by 600 and target 1.0, a 900 by 650 area leaves 868 by 578, so 1.0
        // fails on height; the loop below then picks 90%, which needs 720 by 540.
        if (availableWidth <= 0 || availableHeight <= 0 || fits (target))
            return target;

        // Presets are tried from the largest down, taking the first below the target that is
        // within the limits and fits.
        for (auto p = presets.rbegin(); p != presets.rend(); ++p)
        {
            const auto s = *p / 100.0;

            if (s < target && o.minScale <= s && s <= o.maxScale && fits (s))
                return s;
        }

        // When no preset fits, minScale is returned, whether it fits or not.
        return o.minScale;
    }

    void EditorScaling::fitToScreen()
    {
        const auto& displays = juce::Desktop::getInstance().getDisplays();
        const juce::Displays::Display* display = nullptr;

        // Uses the editor's own display when it is on screen, else the one under the mouse, else
        // the primary; with none at all fitScale gets an empty area and returns the target.
        if (editor.isOnDesktop() || editor.isShowing())
            display = displays.getDisplayForRect (editor.getScreenBounds());
        else
            display = displays.getDisplayForPoint (juce::Desktop::getMousePosition());

        if (display == nullptr)
            display = displays.getPrimaryDisplay();

        // A fitted scale is never written: the next opening fits again until the user chooses.
        applyScale (fitScale (options, logicalWidth, logicalHeight, display != nullptr ? display->userArea : juce::Rectangle<int>()),
                    false);
    }

    //==============================================================================
    void EditorScaling::addScaleItems (juce::PopupMenu& menu) const
    {
        for (auto p : presets)
        {
            const auto s = p / 100.0;

            juce::PopupMenu::Item item (juce::String (p) + "%");
            // The offset keeps every preset id away from 0, the result of a dismissed menu.
            item.itemID = p + presetItemOffset;
            // Presets outside the scale limits are shown but disabled.
            item.isEnabled = options.minScale <= s && s <= options.maxScale;
            // Half a pixel at the logical width, so a scale taken from the pixels still ticks.
            item.isTicked = std::abs (scale - s) <= 0.5 / (double) logicalWidth + 1e-9;
            menu.addItem (std::move (item));
        }
    }

    void EditorScaling::onMenuResult (int result)
    {
        for (auto p : presets)
        {
            const auto s = p / 100.0;

            // Only the id of a preset within the limits acts; any other result leaves the scale
            // unchanged.
            if (p + presetItemOffset == result && options.minScale <= s && s <= options.maxScale)
                setScale (s);
        }
    }

    void EditorScaling::showMenu()
    {
        juce::PopupMenu menu;
        addScaleItems (menu);

        // The menu keeps V4's drawing but takes the button's colours and menu font, copied on each
        // opening so theme changes show.
        auto& source = getLookAndFeel();

        for (auto id : { juce::PopupMenu::backgroundColourId, juce::PopupMenu::textColourId, juce::PopupMenu::headerTextColourId,
                         juce::PopupMenu::highlightedBackgroundColourId, juce::PopupMenu::highlightedTextColourId })
            menuLookAndFeel.setColour (id, source.findColour (id));

        menuLookAndFeel.popupFont = source.getPopupMenuFont();

        menu.setLookAndFeel (&menuLookAndFeel);
        menuOpen = true;

        const auto menuOptions = PopupMenuPlacement::placeInHost (juce::PopupMenu::Options().withTargetComponent (this)
                                                                                            .withMaximumNumColumns (1)
                                                                                            .withStandardItemHeight (24));

        // The result can arrive after this button is deleted; the safe pointer is then null and
        // the result is ignored.
        PopupMenuPlacement::showMenuAsync (menu, menuOptions, [safeThis = juce::Component::SafePointer<EditorScaling> (this)] (int result)
        {
            if (safeThis != nullptr)
            {
                safeThis->menuOpen = false;
                safeThis->onMenuResult (result);
            }
        });
    }

    //==============================================================================
    void EditorScaling::saveSettings()
    {
        // Nothing is pending, or start never ran.
        if (! dirty || ! ready)
            return;

        auto ok = settings::setValue (settingsKey, uiSection, scaleKey, chosenScale);

        if (options.freeAspect)
        {
            // Each write runs before the "&& ok", so one failure does not skip the others; any
            // failure leaves dirty set and the next tick retries.
            ok = settings::setValue (settingsKey, uiSection, logicalWidthKey, chosenLogicalWidth) && ok;
            ok = settings::setValue (settingsKey, uiSection, logicalHeightKey, chosenLogicalHeight) && ok;
        }

        if (ok)
            dirty = false;

        hasStoredScale = true;
    }

    void EditorScaling::timerCallback()
    {
        // Unsigned subtraction stays correct when the millisecond counter wraps around.
        if (juce::Time::getMillisecondCounter() - lastChangeMs >= (juce::uint32) saveDelayMs)
            saveSettings();
    }
}
