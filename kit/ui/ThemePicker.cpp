/*
 * Implements the theme picker panel: family rows in one column, beside three mode rows and the
 * Cancel, Apply and share controls. Each click or arrow key changes previewSelection and applies
 * it at once as a live preview. Apply, Cancel, Escape, Return, a double click on a row or dismiss
 * end it through close, which runs once, stores the selection on apply and then calls onClose.
 * startSelection is remembered so that a cancel, or deletion while still open, puts the earlier
 * theme back. A count of open pickers lets only the first one share with sibling plugins. While
 * sharing is on, each preview is also written to every readable sibling, and each sibling's
 * original theme is kept for restoreSiblings.
 */
#include "ThemePicker.h"
#include "ColourMeasures.h"
#include "Fonts.h"
#include "KeyboardScope.h"
#include "SystemDarkMode.h"
#include "ThemeMenu.h"
#include "ThemeSelection.h"

namespace tavoli
{
namespace
{
    const char* const modeLabels[] { "Dark", "Light", "Follow system" };

    juce::Font pickerFont (int unit)
    {
        // The font is 0.6 of a row: 14.4 points at a 24-pixel unit and 10.8 at 18.
        return fonts::make ((float) unit * 0.6f);
    }
}

// startSelection and previewSelection both begin as the current palette's selection, so an
// untouched picker previews nothing new.
ThemePicker::ThemePicker (ThemeMenu* owner, std::vector<theme::SiblingPlugin> siblingsIn)
    : settingsOwner (owner),
      siblings (std::move (siblingsIn)),
      startSelection (theme::currentPalette().selection),
      previewSelection (startSelection)
{
    setName ("Theme picker");
    setWantsKeyboardFocus (true);
    focus::keepTabInside (*this);

    // A second open picker would restore the siblings over the first one's previews.
    if (theme::openPickerCount > 0)
        siblings.clear();

    // Counted here, and uncounted once by close or, for a picker never closed, by the destructor;
    // the closed flag keeps it from being uncounted twice.
    ++theme::openPickerCount;
    theme::currentPalette().listeners.add (this);

    cancelButton.setName ("Cancel theme");
    cancelButton.setTooltip ("Go back to the theme you had. Escape does the same.");
    cancelButton.onClick = [this] { close (false); };

    applyButton.setName ("Apply theme");
    applyButton.setTooltip ("Keep this theme. A click anywhere else keeps it too.");
    applyButton.onClick = [this] { close (true); };

    for (auto* b : { &cancelButton, &applyButton })
    {
        // Clicks on these controls leave focus with the picker, so its keys keep working.
        b->setMouseClickGrabsKeyboardFocus (false);
        addAndMakeVisible (*b);
    }

    for (auto* list : { &familyList, &modeList })
    {
        list->setWantsKeyboardFocus (true);
        // The lists are focus targets only; clicks pass through to the picker, whose mouseDown
        // finds the row with hitTestCell.
        list->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (*list);
    }

    // What each sibling holds now, to put back on cancel; a sibling whose file cannot be read
    // is not shared with.
    for (auto it = siblings.begin(); it != siblings.end();)
    {
        theme::StoredTheme original;

        // A sibling whose theme is read stays; one that cannot be read is erased. This keeps
        // siblings and siblingOriginals aligned by index.
        if (theme::readSiblingTheme (siblingKey (*it), original))
        {
            siblingOriginals.push_back (original);
            ++it;
        }
        else
        {
            it = siblings.erase (it);
        }
    }

    // There is one slot per sibling, filled only by a successful write, so restoring touches only
    // siblings that were actually changed.
    siblingWritten.assign (siblings.size(), std::nullopt);

    // The toggle is only added when there are siblings; otherwise it never becomes visible, and
    // writeShared treats sharing as off.
    if (! siblings.empty())
    {
        shareToggle.setName ("Share theme");
        shareToggle.setButtonText ("Use it in my other TAVOLI plugins too");
        shareToggle.setTooltip ("Each theme you try shows in your other open TAVOLI plugins too; Cancel puts theirs back.");
        shareToggle.setMouseClickGrabsKeyboardFocus (false);
        shareToggle.setToggleState (true, juce::dontSendNotification);
        // Ticking the toggle writes the current preview to the siblings; unticking it puts their
        // own themes back.
        shareToggle.onClick = [this] { writeShared(); };
        addAndMakeVisible (shareToggle);
    }

    applyColours();
}

SettingsKey ThemePicker::siblingKey (const theme::SiblingPlugin& sibling) const
{
    // Sibling keys use the owner's override base directory, or a default File when there is no
    // owner.
    return { sibling.settingsFolder, settingsOwner != nullptr ? settingsOwner->overrideBaseDir : juce::File() };
}

ThemePicker::~ThemePicker()
{
    theme::removeListener (this);

    // A picker deleted while still open counts as cancelled: siblings restored and the start theme
    // applied, with no onClose.
    if (! closed)
    {
        --theme::openPickerCount;
        restoreSiblings();
        theme::apply (startSelection, theme::isSystemDark());
    }
}

void ThemePicker::close (bool apply)
{
    if (closed)
        return;

    // Set before anything else, so a repeated close, and any selection or click arriving
    // afterwards, does nothing.
    closed = true;
    --theme::openPickerCount;   // a closed picker waiting for its deletion is no longer open

    if (apply)
    {
        // On apply, the selection is stored under the owner's key and then applied, and the
        // owner's label is refreshed. writeShared then either shares the final choice or, with the
        // toggle off, restores the siblings.
        if (settingsOwner != nullptr)
            theme::writeSelection (settingsOwner->settingsKey, previewSelection);

        theme::apply (previewSelection, theme::isSystemDark());

        if (settingsOwner != nullptr)
            settingsOwner->showThemeName();

        writeShared();
    }
    else
    {
        // On cancel, nothing is stored: siblings first get their own themes back, then the start
        // selection is applied.
        restoreSiblings();
        theme::apply (startSelection, theme::isSystemDark());
    }

    // A copy: the button clears onClose while it is being called.
    if (auto callback = onClose)
        callback (apply);
}

void ThemePicker::dismiss()
{
    // A theme is kept only if one was tried; a dismiss with no tries cancels, so nothing is
    // written.
    close (tried);
}

void ThemePicker::preview()
{
    tried = true;
    theme::apply (previewSelection, theme::isSystemDark());
    writeShared();
    repaint();
}

void ThemePicker::selectFamily (int family)
{
    if (closed)
        return;

    // Out-of-range families are clamped rather than wrapped; the arrow keys do their own wrapping.
    previewSelection.family = juce::jlimit (0, theme::numFamilies - 1, family);
    preview();
}

void ThemePicker::selectMode (int mode)
{
    if (closed)
        return;

    previewSelection.mode = juce::jlimit (0, 2, mode);
    preview();
}

ThemePicker::Size ThemePicker::preferredSize (int unit) const
{
    const auto base = siblings.empty() ? 70 : 116;
    // The height is the larger of ten rows and a base plus three rows, plus 16 for the margins.
    // With siblings, unit 24 gives max(240, 188) + 16 = 256, and unit 18 gives max(180, 170) + 16
    // = 196. The width is the family column, 28 pixels, and the widest mode label plus 42, but at
    // least 150.
    const auto height = std::max (10 * unit, base + 3 * unit) + 16;

    const auto font = pickerFont (unit);
    float labelWidth = 0.0f;

    for (auto* label : modeLabels)
        labelWidth = std::max (labelWidth, fonts::glyphWidth (font, label));

    const auto width = theme::familyColumnWidth (unit) + 28 + std::max (juce::roundToInt (labelWidth) + 42, 150);
    return { width, height };
}

ThemePicker::Layout ThemePicker::layout() const
{
    Layout l;
    // An 8-pixel margin surrounds the content. The family column takes its natural width, up to
    // the whole inner area.
    l.inner = { 8, 8, std::max (getWidth() - 16, 0), std::max (getHeight() - 16, 0) };
    l.familyWidth = std::min (theme::familyColumnWidth (unitSize), l.inner.getWidth());

    const auto rest = l.inner.getWidth() - l.familyWidth;
    // Up to 12 pixels separate the columns, and the right column gets whatever remains.
    const auto gap = std::min (12, rest);
    l.right = { l.inner.getX() + l.familyWidth + gap, l.inner.getY(), rest - gap, l.inner.getHeight() };
    return l;
}

juce::Rectangle<int> ThemePicker::familyRow (const Layout& l, int index) const
{
    // Row i starts i units below the top in both columns, so mode and family rows line up.
    return { l.inner.getX(), l.inner.getY() + unitSize * index, l.familyWidth, std::max (unitSize, 0) };
}

juce::Rectangle<int> ThemePicker::modeRow (const Layout& l, int index) const
{
    return { l.right.getX(), l.inner.getY() + unitSize * index, l.right.getWidth(), std::max (unitSize, 0) };
}

void ThemePicker::resized()
{
    const auto l = layout();
    const auto& r = l.right;
    auto rem = l.inner.getHeight();

    // The lists' rings run in the margin around their rows.
    using focus::ringMargin;
    // Each list covers all of its rows, grown by the ring margin so the focus ring draws around
    // them.
    familyList.setBounds (familyRow (l, 0).withHeight (std::max (unitSize, 0) * theme::numFamilies).expanded (ringMargin));
    modeList.setBounds (modeRow (l, 0).withHeight (std::max (unitSize, 0) * 3).expanded (ringMargin));

    // The right column fills from the bottom: Apply takes 26 pixels, then comes a 6-pixel gap and
    // Cancel takes 26, then another 6-pixel gap and the toggle. Each height is clipped to what
    // remains, so rem never goes below zero. For example, inner height 240 puts Apply at y 222 and
    // Cancel at y 190.
    const auto a = std::min (26, rem);
    applyButton.setBounds (r.getX(), l.inner.getY() + rem - a, r.getWidth(), a);
    rem -= a;
    rem -= std::min (6, rem);

    const auto c = std::min (26, rem);
    cancelButton.setBounds (r.getX(), l.inner.getY() + rem - c, r.getWidth(), c);
    rem -= c;

    if (! siblings.empty())
    {
        rem -= std::min (6, rem);
        const auto t = std::min (40 + 2 * ringMargin, rem);
        shareToggle.setBounds (r.getX(), l.inner.getY() + rem - t, r.getWidth(), t);
    }
}

void ThemePicker::ShareToggle::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto area = getLocalBounds().reduced (focus::ringMargin);
    // The font is at most 15 and three quarters of the inner height. The tick box is 1.1 times
    // that and centred vertically, and the text starts 6 pixels right of it, fitted to up to 10
    // lines.
    const auto fontSize = std::min (15.0f, (float) area.getHeight() * 0.75f);
    const auto tick = fontSize * 1.1f;

    getLookAndFeel().drawTickBox (g, *this, (float) area.getX(), (float) area.getY() + ((float) area.getHeight() - tick) * 0.5f,
                                  tick, tick, getToggleState(), isEnabled(), highlighted, down);

    g.setColour (findColour (textColourId).withMultipliedAlpha (isEnabled() ? 1.0f : 0.5f));
    g.setFont (fonts::make (fontSize));
    g.drawFittedText (getButtonText(), area.withTrimmedLeft (juce::roundToInt (tick) + 6), juce::Justification::centredLeft, 10);
}

ThemePicker::Cell ThemePicker::hitTestCell (juce::Point<int> p) const
{
    const auto l = layout();
    const auto inRow = [&] (juce::Rectangle<int> row)
    {
        // Rows are half-open, so a point on a row's bottom edge belongs to the next row. Mode rows
        // are tested before family rows.
        return row.getX() <= p.x && p.x < row.getRight() && row.getY() <= p.y && p.y < row.getY() + std::max (unitSize, 0);
    };

    for (int i = 0; i < 3; ++i)
        if (inRow (modeRow (l, i)))
            return { true, i };

    for (int i = 0; i < theme::numFamilies; ++i)
        if (inRow (familyRow (l, i)))
            return { false, i };

    // A point outside every row gives an empty Cell, which callers treat as no cell through its
    // negative index.
    return {};
}

void ThemePicker::setHover (Cell cell)
{
    // Skipping unchanged hovers avoids a repaint on every mouse move within one row.
    if (cell == hover)
        return;

    hover = cell;
    setMouseCursor (cell.index >= 0 ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    repaint();
}

void ThemePicker::mouseMove (const juce::MouseEvent& e)
{
    setHover (hitTestCell (e.getPosition()));
}

void ThemePicker::mouseExit (const juce::MouseEvent&)
{
    setHover ({});
}

void ThemePicker::mouseDown (const juce::MouseEvent& e)
{
    const auto c = hitTestCell (e.getPosition());

    // Clicks after close are ignored, so a picker waiting for deletion cannot preview again.
    if (c.index < 0 || closed)
        return;

    if (c.isMode)
        previewSelection.mode = std::min (c.index, 2);
    else
        previewSelection.family = std::min (c.index, theme::numFamilies - 1);

    preview();
}

void ThemePicker::mouseDoubleClick (const juce::MouseEvent& e)
{
    // The first click of the pair already previewed this row in mouseDown, so applying keeps that
    // row's choice.
    if (hitTestCell (e.getPosition()).index >= 0)
        close (true);
}

bool ThemePicker::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();

    // Only unmodified keys pick. The arrows wrap: up from family 0 goes to the last family, and
    // left from mode 0 gives (0 + 2) % 3 = 2.
    if (! (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown()))
    {
        const auto code = key.getKeyCode();
        const auto& s = previewSelection;

        if (code == juce::KeyPress::escapeKey)         close (false);
        else if (code == juce::KeyPress::returnKey)    close (true);
        else if (code == juce::KeyPress::downKey)      selectFamily ((s.family + 1) % theme::numFamilies);
        else if (code == juce::KeyPress::upKey)        selectFamily ((s.family + theme::numFamilies - 1) % theme::numFamilies);
        else if (code == juce::KeyPress::rightKey)     selectMode ((s.mode + 1) % 3);
        else if (code == juce::KeyPress::leftKey)      selectMode ((s.mode + 2) % 3);
        else                                           return focus::keepOverlayKey (*this, key);

        return true;
    }

    // Tab stays among the picker's controls.
    return focus::keepOverlayKey (*this, key);
}

void ThemePicker::paint (juce::Graphics& g)
{
    const auto& p = theme::currentPalette();
    const auto l = layout();

    // The frame is inset half a pixel, so its 1-pixel outline falls on whole pixels.
    const auto frame = juce::Rectangle<float> (0.5f, 0.5f, std::max ((float) getWidth() - 1.0f, 0.0f),
                                               std::max ((float) getHeight() - 1.0f, 0.0f));
    g.setColour (p.colour (theme::mantle));
    g.fillRoundedRectangle (frame, 6.0f);
    g.setColour (p.colour (theme::overlay2));
    g.drawRoundedRectangle (frame, 6.0f, 1.0f);

    g.setFont (pickerFont (unitSize));

    for (int i = 0; i < 3; ++i)
        paintCell (g, modeRow (l, i), modeLabels[i], previewSelection.mode == i, hover == Cell { true, i }, nullptr);

    // Family swatches show the variant of the previewed mode, not the palette's. In Follow system
    // they follow the system's dark state.
    const auto dark = previewSelection.mode == 2 ? theme::isSystemDark() : previewSelection.mode == 0;

    for (int i = 0; i < theme::numFamilies; ++i)
    {
        // Row 2i holds family i's dark colours, and 2i + 1 its light ones.
        const auto colours = theme::rowColours (2 * i + (dark ? 0 : 1));
        paintCell (g, familyRow (l, i), juce::String::fromUTF8 (theme::familyTable[(size_t) i].displayName),
                   previewSelection.family == i, hover == Cell { false, i }, &colours);
    }

    // Dividers: the two system-styled families, the two columns, the modes from the buttons.
    g.setColour (p.colour (theme::surface1));
    const auto& inner = l.inner;
    // This line lies under the eighth family row, starting 22 pixels in, past the tick column.
    g.fillRect (juce::Rectangle<int>::leftTopRightBottom (inner.getX() + 22, inner.getY() + 8 * unitSize,
                                                          inner.getX() + l.familyWidth, inner.getY() + 8 * unitSize + 1));
    // A vertical rule runs 6 pixels left of the right column, 10 pixels short of the top and
    // bottom.
    g.fillRect (juce::Rectangle<int>::leftTopRightBottom (l.right.getX() - 6, 10, l.right.getX() - 5, getHeight() - 10));
    // This line sits 6 pixels below the three mode rows.
    g.fillRect (juce::Rectangle<int>::leftTopRightBottom (l.right.getX(), inner.getY() + 3 * unitSize + 6,
                                                          inner.getRight(), inner.getY() + 3 * unitSize + 7));
}

void ThemePicker::paintCell (juce::Graphics& g, juce::Rectangle<int> cell, const juce::String& label, bool selected,
                             bool hovered, const theme::ColourSet* colours)
{
    const auto& p = theme::currentPalette();

    if (selected || hovered)
    {
        g.setColour (p.colour (selected ? theme::surface1 : theme::surface0));
        g.fillRoundedRectangle ((float) cell.getX() + 1.0f, (float) cell.getY() + 1.0f,
                                std::max ((float) cell.getWidth() - 2.0f, 0.0f),
                                std::max ((float) cell.getHeight() - 2.0f, 0.0f), 2.0f);
    }

    // This is the colour the label and tick sit on, used for their contrast: surface1 when
    // selected, surface0 when hovered, else the panel's mantle.
    const auto bg = p.colour (selected ? theme::surface1 : hovered ? theme::surface0 : theme::mantle);
    // The tick column is 22 pixels wide, or the whole cell if narrower, and the label gets the
    // rest.
    const auto m = std::min (22, cell.getWidth());
    auto tw = cell.getWidth() - m;

    if (selected)
    {
        // A shape: many default fonts (Liberation Sans, Verdana) have no tick character. It is
        // as large as that character in the row's font, centred in its column.
        const auto fontHeight = g.getCurrentFont().getHeight();
        // The box is tickSizeInFont times the font height, centred in the tick column. The path's
        // points are fractions of that box.
        const auto side = fontHeight * tickSizeInFont;
        const auto box = juce::Rectangle<float> (side, side)
                             .withCentre (juce::Rectangle<int> (cell.getX(), cell.getY(), m, cell.getHeight()).toFloat().getCentre());

        juce::Path tick;
        tick.startNewSubPath (box.getRelativePoint (0.0f, 0.55f));
        tick.lineTo (box.getRelativePoint (0.36f, 0.92f));
        tick.lineTo (box.getRelativePoint (1.0f, 0.08f));

        g.setColour (theme::ensureContrast (p.accentColour, bg, 3.0f));
        g.strokePath (tick, juce::PathStrokeType (std::max (1.2f, fontHeight * 0.1f), juce::PathStrokeType::curved,
                                                  juce::PathStrokeType::rounded));
    }

    if (colours != nullptr)
    {
        // Swatches take up to 76 pixels at the right end, off the label's width. Each square is
        // 0.46 of the row height but at most 11 pixels, so a 24-pixel row gives 11 and an 18-pixel
        // row 8.28. Five squares at a pitch of s + 3 then span 67 pixels at most.
        const auto d = std::min (76, tw);
        tw -= d;

        const auto s = std::min ((float) cell.getHeight() * 0.46f, 11.0f);
        auto x = (float) (cell.getX() + cell.getWidth() - d);
        const auto top = (float) (cell.getY() + cell.getHeight() / 2) - s * 0.5f;

        for (auto slot : { theme::base, theme::surface0, theme::mauve, theme::teal, theme::peach })
        {
            g.setColour (colours->colours[(size_t) slot]);
            g.fillRoundedRectangle (x, top, s, s, 2.0f);
            g.setColour (p.colour (theme::overlay0).withAlpha (0.7f));
            g.drawRoundedRectangle (x + 0.25f, top + 0.25f, std::max (s - 0.5f, 0.0f), std::max (s - 0.5f, 0.0f), 2.0f, 0.5f);
            x += s + 3.0f;
        }
    }

    g.setColour (theme::ensureContrast (p.colour (theme::text), bg, 4.5f));
    // The label starts after the tick column, in whatever width the swatches left, on one line.
    g.drawFittedText (label, cell.getX() + m, cell.getY(), tw, cell.getHeight(), juce::Justification::centredLeft, 1);
}

void ThemePicker::applyColours()
{
    const auto& p = theme::currentPalette();
    const auto mantle = p.colour (theme::mantle);

    cancelButton.setColour (juce::TextButton::buttonColourId, p.colour (theme::surface0));
    cancelButton.setColour (juce::TextButton::textColourOffId,
                            theme::ensureContrast (p.colour (theme::text), p.colour (theme::surface0), 4.5f));

    applyButton.setColour (juce::TextButton::buttonColourId, p.accentColour);
    // Apply's text colour is chosen by onColourFor against the accent fill, rather than taken from
    // the palette text.
    applyButton.setColour (juce::TextButton::textColourOffId, theme::onColourFor (p.accentColour, 4.5f));

    shareToggle.setColour (juce::ToggleButton::textColourId, theme::ensureContrast (p.colour (theme::subtext1), mantle, 4.5f));
    shareToggle.setColour (juce::ToggleButton::tickColourId, theme::ensureContrast (p.accentColour, mantle, 3.0f));
    shareToggle.setColour (juce::ToggleButton::tickDisabledColourId, theme::ensureContrast (p.colour (theme::overlay1), mantle, 3.0f));
}

void ThemePicker::themeChanged()
{
    // Previews change the palette too, so the picker's own buttons recolour with each theme tried.
    applyColours();
    repaint();
}

void ThemePicker::writeShared()
{
    // With sharing off, or no toggle at all, the siblings get their own themes back instead;
    // restoreSiblings does nothing if nothing was shared.
    if (! shareToggle.isVisible() || ! shareToggle.getToggleState())
    {
        restoreSiblings();
        return;
    }

    // An unchanged selection is not written to the siblings again.
    if (shared && lastShared == previewSelection)
        return;

    for (size_t i = 0; i < siblings.size(); ++i)
        if (theme::writeSiblingSelection (siblingKey (siblings[i]), previewSelection))
            siblingWritten[i] = previewSelection;

    shared = true;
    lastShared = previewSelection;
}

void ThemePicker::restoreSiblings()
{
    if (! shared)
        return;

    for (size_t i = 0; i < siblings.size() && i < siblingOriginals.size(); ++i)
    {
        // The exchange empties the slot, so each sibling is restored at most once per share.
        if (const auto written = std::exchange (siblingWritten[i], std::nullopt))
            theme::restoreSiblingTheme (siblingKey (siblings[i]), siblingOriginals[i], *written);
    }

    shared = false;
}
}
