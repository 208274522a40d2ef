/*
 * Draws text fields, pop-up menus and window frames with rounded corners on top of a base
 * look-and-feel, and colours any look-and-feel from the current palette. The alpha of the menu
 * background chooses the path. applyToLookAndFeel sets it to 254, isMenuBackgroundOpaque reads it,
 * and painted() lifts it back to 255 when filling. At exactly 255 the menu and frame methods
 * return to the default drawing. Text editors whose direct parent is an AlertWindow keep Base's
 * drawing. preparePopupMenuWindow, the menu background fill and the scroll-arrow clip work
 * together so that pixels outside the rounded shape show what lies beneath.
 */
#include "RoundedShapes.h"
#include "ColourMeasures.h"
#include "KeyboardFocusMarker.h"
#include "Palette.h"

namespace tavoli::theme
{
namespace
{
    // Alpha 254 marks the rounded drawing; it is painted fully opaque.
    juce::Colour painted (juce::Colour c)
    {
        // Only alpha 254 is changed; any other alpha passes through, so a colour at alpha 128
        // still fills translucently.
        return c.getAlpha() == 254 ? c.withAlpha ((juce::uint8) 255) : c;
    }

    // Clamps a negative width or height to zero, so an inset larger than the component (for
    // example width 0 inset by 1 gives -1) yields an empty rectangle instead of a flipped one.
    juce::Rectangle<float> nonNegative (float x, float y, float w, float h)
    {
        return { x, y, std::max (0.0f, w), std::max (0.0f, h) };
    }

    // Only the immediate parent is tested; an editor nested deeper inside an alert window gets the
    // rounded drawing.
    bool isInsideAlertWindow (const juce::TextEditor& editor)
    {
        return dynamic_cast<juce::AlertWindow*> (editor.getParentComponent()) != nullptr;
    }

    // Picks the palette slot for focus outlines from the prefix of the current palette row; the
    // tests run in order, and a row matching none of them gets lavender.
    int focusSlot()
    {
        if (isSystemFamily() || currentRowStartsWith ("rose-pine"))
            return mauve;

        if (currentRowStartsWith ("solarized") || currentRowStartsWith ("gruvbox") || currentRowStartsWith ("everforest"))
            return blue;

        return lavender;
    }
}

template <typename Base>
bool RoundedShapes<Base>::isMenuBackgroundOpaque() const
{
    // Exact 255 counts as opaque; the 254 marker and any lower alpha take the rounded drawing.
    return this->findColour (juce::PopupMenu::backgroundColourId).getAlpha() == 255;
}

template <typename Base>
void RoundedShapes<Base>::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    if (isInsideAlertWindow (editor))
    {
        Base::fillTextEditorBackground (g, width, height, editor);
        return;
    }

    // Looked up without inheriting from parent components, so the value comes from the editor
    // itself or from the look-and-feel.
    g.setColour (painted (editor.findColour (juce::TextEditor::backgroundColourId, false)));
    // The fill is not inset: it covers the full size with a 4-pixel corner radius.
    g.fillRoundedRectangle (nonNegative (0.0f, 0.0f, (float) width, (float) height), 4.0f);
}

template <typename Base>
void RoundedShapes<Base>::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    if (isInsideAlertWindow (editor))
    {
        Base::drawTextEditorOutline (g, width, height, editor);
        return;
    }

    // A disabled editor gets no outline at all.
    if (! editor.isEnabled())
        return;

    // A focused read-only editor keeps the thin outline; focus on a child of the editor also
    // counts.
    const auto focused = editor.hasKeyboardFocus (true) && ! editor.isReadOnly();
    const auto t = focused ? 2.0f : 1.0f;

    g.setColour (editor.findColour (focused ? juce::TextEditor::focusedOutlineColourId
                                            : juce::TextEditor::outlineColourId, false));
    // The stroke is centred on the path, so insetting by half its thickness keeps it inside the
    // component: a focused 100 x 20 editor has t = 2 and rectangle (1, 1, 98, 18), so the stroke
    // covers 0 to 100.
    g.drawRoundedRectangle (nonNegative (t / 2.0f, t / 2.0f, (float) width - t, (float) height - t), 4.0f, t);
}

template <typename Base>
void RoundedShapes<Base>::drawPopupMenuBackgroundWithOptions (juce::Graphics& g, int width, int height,
                                                              const juce::PopupMenu::Options& options)
{
    // Called through this rather than Base, so an override of drawPopupMenuBackground further down
    // the hierarchy still applies.
    if (isMenuBackgroundOpaque())
    {
        this->drawPopupMenuBackground (g, width, height);
        return;
    }

    // A half-pixel inset puts the 1-pixel outline exactly on whole pixels.
    const auto area = nonNegative (0.5f, 0.5f, (float) width - 1.0f, (float) height - 1.0f);
    const auto background = painted (this->findColour (juce::PopupMenu::backgroundColourId));

    // A desktop menu window that the system cannot show see-through is opaque and filled white
    // by JUCE: its corners take the menu's colour instead.
    if (options.getParentComponent() == nullptr && ! juce::Desktop::canUseSemiTransparentWindows())
        g.fillAll (background);

    // The fill and the outline share one rectangle and radius, so the outline follows the edge of
    // the fill.
    g.setColour (background);
    g.fillRoundedRectangle (area, 4.0f);
    g.setColour (currentPalette().colour (overlay2));
    g.drawRoundedRectangle (area, 4.0f, 1.0f);
}

template <typename Base>
void RoundedShapes<Base>::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                                             bool isSeparator, bool isActive, bool isHighlighted, bool isTicked,
                                             bool hasSubMenu, const juce::String& text, const juce::String& shortcutKeyText,
                                             const juce::Drawable* icon, const juce::Colour* textColour)
{
    // In rounded mode a highlighted item gets an inset rounded highlight; separators, inactive
    // items and the opaque mode use Base as they are.
    if (! isSeparator && isHighlighted && isActive && ! isMenuBackgroundOpaque())
    {
        g.setColour (this->findColour (juce::PopupMenu::highlightedBackgroundColourId));
        // For a 200 x 24 item at (0, 0) this fills (2, 1, 196, 22) with radius 2, so the highlight
        // stays clear of the menu's own rounded edge.
        g.fillRoundedRectangle (nonNegative ((float) area.getX() + 2.0f, (float) area.getY() + 1.0f,
                                             (float) area.getWidth() - 4.0f, (float) area.getHeight() - 2.0f), 2.0f);

        const auto highlightedText = this->findColour (juce::PopupMenu::highlightedTextColourId);
        // isHighlighted is passed as false so Base does not paint its square highlight over the
        // rounded one. The highlighted text colour is passed in instead, so the text still reads
        // against the highlight.
        Base::drawPopupMenuItem (g, area, false, true, false, isTicked, hasSubMenu, text, shortcutKeyText,
                                 icon, &highlightedText);
        return;
    }

    Base::drawPopupMenuItem (g, area, isSeparator, isActive, isHighlighted, isTicked, hasSubMenu, text,
                             shortcutKeyText, icon, textColour);
}

template <typename Base>
void RoundedShapes<Base>::drawPopupMenuUpDownArrowWithOptions (juce::Graphics& g, int width, int height,
                                                               bool isScrollUpArrow,
                                                               const juce::PopupMenu::Options& options)
{
    if (isMenuBackgroundOpaque())
    {
        Base::drawPopupMenuUpDownArrowWithOptions (g, width, height, isScrollUpArrow, options);
        return;
    }

    // Twice the arrow's height, reaching past it toward the items: only the menu's outer
    // corners show rounded.
    const auto w = (float) width, h = (float) height;
    juce::Path clip;
    // Example with h = 10: an up arrow clips y 1 to 19 with its top corners rounded, and a down
    // arrow clips y -9 to 9 with its bottom corners rounded. The 1-pixel inset with radius 3.5
    // sits inside the outline drawn at a 0.5 inset with radius 4.
    clip.addRoundedRectangle (1.0f, isScrollUpArrow ? 1.0f : 1.0f - h,
                              std::max (0.0f, w - 2.0f), std::max (0.0f, 2.0f * h - 2.0f),
                              3.5f, 3.5f,
                              isScrollUpArrow, isScrollUpArrow, ! isScrollUpArrow, ! isScrollUpArrow);

    // Restores the clip once Base has drawn the arrow, so later drawing with this context is not
    // clipped.
    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (clip);
    Base::drawPopupMenuUpDownArrowWithOptions (g, width, height, isScrollUpArrow, options);
}

template <typename Base>
void RoundedShapes<Base>::preparePopupMenuWindow (juce::Component& newWindow)
{
    // Base runs first, so the opacity set below is the last one applied.
    Base::preparePopupMenuWindow (newWindow);

    // Desktop menu windows keep their opacity; for them the background fill paints the corners
    // instead.
    if (! isMenuBackgroundOpaque() && newWindow.getParentComponent() != nullptr)
        newWindow.setOpaque (false);
}

template <typename Base>
void RoundedShapes<Base>::drawResizableFrame (juce::Graphics& g, int w, int h, const juce::BorderSize<int>& border)
{
    // The frame follows the same switch as the menus: an opaque menu background also restores
    // Base's frame.
    if (isMenuBackgroundOpaque())
    {
        Base::drawResizableFrame (g, w, h, border);
        return;
    }

    g.setColour (currentPalette().colour (overlay2));
    // Only a 1-pixel rounded outline is drawn; the border sizes are not used.
    g.drawRoundedRectangle (nonNegative (0.5f, 0.5f, (float) w - 1.0f, (float) h - 1.0f), 4.0f, 1.0f);
}

// Matches the extern template declaration in the header; a different Base type needs its own
// explicit instantiation.
template class RoundedShapes<juce::LookAndFeel_V4>;

//==============================================================================
void applyToLookAndFeel (juce::LookAndFeel& lf)
{
    const auto& p = currentPalette();
    const auto c = [&p] (int slot) { return p.colour (slot); };
    const auto focus = c (focusSlot());
    const auto transparent = juce::Colours::transparentBlack;

    // Only a LookAndFeel_V4 gets the nine-colour scheme; any other look-and-feel receives just the
    // per-id colours below.
    if (auto* v4 = dynamic_cast<juce::LookAndFeel_V4*> (&lf))
        v4->setColourScheme ({ c (base), c (surface0), c (mantle), c (surface2), c (text),
                               c (mauve), c (text), c (surface1), c (text) });

    // These are applied after the scheme, so they replace whatever the scheme set for the same
    // ids. The menu background carries the 254 alpha that switches on the rounded menu drawing.
    const std::pair<int, juce::Colour> colours[]
    {
        { juce::ResizableWindow::backgroundColourId, c (base) },
        { juce::DocumentWindow::textColourId, c (text) },
        { juce::AlertWindow::backgroundColourId, c (base) },
        { juce::AlertWindow::textColourId, c (text) },
        { juce::AlertWindow::outlineColourId, c (surface2) },
        { juce::TextButton::buttonColourId, c (surface0) },
        { juce::TextButton::buttonOnColourId, c (surface1) },
        { juce::TextButton::textColourOffId, c (text) },
        { juce::TextButton::textColourOnId, c (text) },
        { juce::ToggleButton::textColourId, c (text) },
        { juce::ToggleButton::tickColourId, c (mauve) },
        { juce::ToggleButton::tickDisabledColourId, c (overlay0) },
        { juce::HyperlinkButton::textColourId, textColourFor (c (blue)) },
        { juce::Label::textColourId, c (text) },
        { juce::Label::backgroundColourId, transparent },
        { juce::Label::outlineColourId, transparent },
        { juce::Label::textWhenEditingColourId, c (text) },
        { juce::Label::backgroundWhenEditingColourId, c (mantle) },
        { juce::Label::outlineWhenEditingColourId, ensureContrast (focus, c (mantle), 3.0f) },
        { juce::TextEditor::backgroundColourId, c (mantle) },
        { juce::TextEditor::textColourId, c (text) },
        { juce::TextEditor::highlightColourId, c (overlay2).withAlpha (0.3f) },
        { juce::TextEditor::highlightedTextColourId, c (text) },
        { juce::TextEditor::outlineColourId, c (surface2) },
        { juce::TextEditor::focusedOutlineColourId, focus },
        { juce::TextEditor::shadowColourId, transparent },
        { juce::CaretComponent::caretColourId, ensureContrast (c (rosewater), c (mantle), 3.0f) },
        { juce::ComboBox::backgroundColourId, c (surface0) },
        { juce::ComboBox::buttonColourId, c (surface0) },
        { juce::ComboBox::textColourId, c (text) },
        { juce::ComboBox::outlineColourId, c (overlay2) },
        { juce::ComboBox::arrowColourId, c (subtext0) },
        { juce::ComboBox::focusedOutlineColourId, focus },
        { juce::PopupMenu::backgroundColourId, c (mantle).withAlpha ((juce::uint8) 254) },
        { juce::PopupMenu::textColourId, c (text) },
        { juce::PopupMenu::headerTextColourId, c (subtext0) },
        { juce::PopupMenu::highlightedBackgroundColourId, c (surface1) },
        { juce::PopupMenu::highlightedTextColourId, ensureContrast (c (text), c (surface1), 4.5f) },
        { juce::ScrollBar::thumbColourId, c (overlay2) },
        { juce::ScrollBar::trackColourId, transparent },
        { juce::ScrollBar::backgroundColourId, transparent },
        { juce::ListBox::backgroundColourId, c (mantle) },
        { juce::ListBox::outlineColourId, c (surface2) },
        { juce::ListBox::textColourId, c (text) },
        { juce::TooltipWindow::backgroundColourId, c (mantle) },
        { juce::TooltipWindow::textColourId, c (text) },
        { juce::TooltipWindow::outlineColourId, c (surface2) },
        { juce::Slider::backgroundColourId, c (surface1) },
        { juce::Slider::trackColourId, c (mauve) },
        { juce::Slider::thumbColourId, focus },
        { juce::Slider::rotarySliderFillColourId, c (mauve) },
        { juce::Slider::rotarySliderOutlineColourId, c (surface1) },
        { juce::Slider::textBoxTextColourId, c (text) },
        { juce::Slider::textBoxBackgroundColourId, c (mantle) },
        { juce::Slider::textBoxHighlightColourId, c (overlay2).withAlpha (0.3f) },
        { juce::Slider::textBoxOutlineColourId, c (surface2) },
        { juce::GroupComponent::outlineColourId, c (surface2) },
        { juce::GroupComponent::textColourId, c (subtext1) },
        { juce::DrawableButton::textColourId, c (text) },
        { juce::DrawableButton::textColourOnId, c (text) },
        { focus::ringColourId, c (text) },
    };

    // Each pair is written in array order, so if an id appeared twice the later entry would win.
    for (const auto& [id, colour] : colours)
        lf.setColour (id, colour);
}
}
