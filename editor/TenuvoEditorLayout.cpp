/*
 * Lays out and paints the editor's content at its logical size, then scales it to fit the window.
 * resized turns the window width into a scale transform on the content wrapper, whose bounds stay
 * 460 x 378, so the wrapper's own resized and paint lead back, through owner, into layoutContent
 * and paintContent. layoutContent places the header, the card, the text column, the bottom row and
 * the dialogs, and stores the card rectangle in the wrapper for paintContent to draw. The resize
 * grip is sized in window pixels, and its paint darkens its backdrop once for each open dialog so
 * the grip keeps its contrast.
 */
#include "TenuvoEditor.h"

#include "kit/services/WebAddress.h"
#include "kit/ui/ColourMeasures.h"
#include "kit/ui/DisplayMenu.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/Palette.h"
#include "kit/ui/SupportDialog.h"
#include "kit/ui/WelcomeDialog.h"
#include "kit/ui/HelpDialog.h"

using namespace tavoli::theme;

//==============================================================================
TenuvoEditor::ContentWrapper::~ContentWrapper() = default;

// The editor does the drawing; while owner is null the wrapper paints nothing.
void TenuvoEditor::ContentWrapper::paint (juce::Graphics& g)
{
    if (owner != nullptr)
        owner->paintContent (g);
}

// Runs whenever the wrapper's bounds change, including the fixed-size setBounds in the editor's
// resized.
void TenuvoEditor::ContentWrapper::resized()
{
    if (owner != nullptr)
        owner->layoutContent();
}

//==============================================================================
TenuvoEditor::UpdateNoticeButton::~UpdateNoticeButton() = default;

void TenuvoEditor::UpdateNoticeButton::clicked()
{
    // Passing true keeps the URL's query parameters in the string handed to the launcher.
    tavoli::web::openInBrowser (getURL().toString (true));
}

void TenuvoEditor::UpdateNoticeButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto c = findColour (juce::HyperlinkButton::textColourId);

    // Disabled text is drawn at 40% alpha. Hovered text is darkened, more strongly while pressed
    // (1.3 against 0.4), then held to 4.5:1 against mantle, the card colour behind the notice.
    if (! isEnabled())
        g.setColour (c.withMultipliedAlpha (0.4f));
    else if (highlighted)
        g.setColour (ensureContrast (c.darker (down ? 1.3f : 0.4f), currentPalette().colour (mantle), 4.5f));
    else
        g.setColour (c);

    g.setFont (tavoli::fonts::make (13.0f, juce::Font::bold));

    // The text area is inset by textIndent on the left and 1 on the right. Only the horizontal
    // justification flags are kept; the text is always centred vertically.
    auto area = getLocalBounds();
    area.removeFromLeft (textIndent);
    area.removeFromRight (1);

    g.drawText (getButtonText(), area,
                getJustificationType().getOnlyHorizontalFlags() | juce::Justification::verticallyCentred, true);
}

//==============================================================================
TenuvoEditor::ScaleCorner::~ScaleCorner() = default;

void TenuvoEditor::ScaleCorner::paint (juce::Graphics& g)
{
    const auto& p = currentPalette();
    const auto s = (float) gripSize;

    // The component is always 18 x 18 window pixels; moving the origin keeps a smaller grip in its
    // bottom-right corner.
    g.setOrigin (getWidth() - gripSize, getHeight() - gripSize);

    // With no counter set, the grip is measured against the plain background.
    const auto overlays = openOverlayCount ? openOverlayCount() : 0;
    const auto hot = isMouseOverOrDragging (false) || isMouseButtonDown (false);

    // What each open dialog's backdrop lays over the editor.
    auto bg = p.colour (base);
    // Each open dialog adds one layer: two dialogs in a dark palette overlay mantle at 0.85 alpha
    // twice.
    for (int i = 0; i < overlays; ++i)
        bg = bg.overlaidWith (p.isDark ? p.colour (mantle).withAlpha (0.85f) : p.colour (text).withAlpha (0.42f));

    // The grip needs 4.5:1 while hovered or dragged and 3:1 otherwise, plus 0.1 while any dialog
    // is open.
    g.setColour (ensureContrast (p.colour (hot ? subtext1 : overlay2), bg,
                                 (hot ? 4.5f : 3.0f) + (overlays > 0 ? 0.1f : 0.0f)));

    // At gripSize 18, k is 1.35 and each line is 2.025 wide. t takes 0, 0.3, 0.6 and 0.9, giving
    // four diagonals that run from the bottom edge to the right edge and end one pixel past them.
    const auto k = 0.075f * s;

    for (float t = 0.0f; t < 1.0f; t += 0.3f)
        g.drawLine (t * s + k / 2.0f, s + 1.0f, s + 1.0f, t * s + k / 2.0f, 1.5f * k);
}

//==============================================================================
void TenuvoEditor::paint (juce::Graphics& g)
{
    // The editor's own fill shows wherever the scaled content does not reach.
    g.fillAll (currentPalette().colour (base));
}

void TenuvoEditor::resized()
{
    // A size the host or the grip gave becomes the scale, which may size the window again.
    if (editorScaling != nullptr)
        editorScaling->editorResized();

    // The scale comes from the width alone: a window 690 wide gives 1.5, so the content covers 690
    // x 567.
    const auto t = (float) getWidth() / (float) logicalWidth;

    // A zero-width window has no inverse transform; keep the last one until it has a size.
    if (t > 0.0f)
        contentWrapper.setTransform (juce::AffineTransform::scale (t));

    // The bounds stay logical; the transform does all the scaling, so layoutContent always works
    // in 460 x 378 units.
    contentWrapper.setBounds (0, 0, logicalWidth, logicalHeight);
    layoutContent();

    if (scaleCorner != nullptr)
    {
        // The grip shrinks with the scale but never grows past 18: at 0.5 it is 9, and at 2 it
        // stays 18. It is repainted only when that size changes.
        const auto s = std::min (juce::roundToInt (t * 18.0f), 18);

        if (s != scaleCorner->gripSize)
        {
            scaleCorner->gripSize = s;
            scaleCorner->repaint();
        }

        scaleCorner->setBounds (getWidth() - 18, getHeight() - 18, 18, 18);
        // Raised above the wrapper without taking the keyboard focus.
        scaleCorner->toFront (false);
    }
}

//==============================================================================
void TenuvoEditor::layoutContent()
{
    // Before the first resized the wrapper is 0 x 0; this clamp keeps the fixed margins from
    // producing negative sizes.
    const auto nonNegative = [] (int v) { return std::max (0, v); };
    const auto width = contentWrapper.getWidth(), height = contentWrapper.getHeight();

    // Header: "?" at the right, the brand title at the left.
    juce::Rectangle<int> header (34, 14, nonNegative (width - 68), 30);
    const auto helpSlot = header.removeFromRight (std::min (26, header.getWidth()));
    // The button is always 26 x 26, centred in a slot of at most 26, with y 16 so that it sits
    // centred in the 30-high header.
    helpButton.setBounds (helpSlot.getX() + (helpSlot.getWidth() - 26) / 2, 14 + 2, 26, 26);
    header.removeFromRight (6);

    if (displayMenu != nullptr)
        displayMenu->placeInRow (header);

    header.removeFromLeft (std::min (header.getWidth(), descriptionLabel.getBorderSize().getLeft()));
    // The title is as wide as its natural width at 30 points plus 2, but no wider than what is
    // left of the header.
    const auto titleWidth = juce::roundToInt (tavoli::BrandTitle::naturalWidth (30.0f, JucePlugin_Name));
    brandTitle.setBounds (header.getX(), 14, std::min (header.getWidth(), titleWidth + 2), 30);

    // Card with the spiral and the text column.
    const juce::Rectangle<int> card (28, 86, nonNegative (width - 56), nonNegative (height - 188));
    // At 460 x 378 the card is 404 x 190 at (28, 86), and the spiral is a 170 x 170 square placed
    // 10 inside the card's top-left corner.
    const auto spiralHeight = nonNegative (height - 208);
    const auto spiralWidth = std::min (nonNegative (width - 76), spiralHeight);
    spiral.setBounds (38, 96, spiralWidth, spiralHeight);

    // The card is drawn by the wrapper, so the wrapper is repainted only when the rectangle
    // actually changes.
    if (card != contentWrapper.card)
    {
        contentWrapper.card = card;
        contentWrapper.repaint();
    }

    const auto columnX = 38 + spiralWidth + 10;
    // At the logical size the column starts at 38 + 170 + 10 = 218 and is 460 - 76 - 170 - 12 =
    // 202 wide.
    const auto columnWidth = nonNegative (width - 76 - spiralWidth - 12);

    const auto titleBorder = titleLabel.getBorderSize();
    const auto titleTextWidth = (int) std::ceil (tavoli::fonts::stringWidth (titleLabel.getFont(), titleLabel.getText()))
                                  + titleBorder.getLeftAndRight();
    // The title gets two lines (40) when its one-line width, border included, does not fit the
    // column; otherwise it gets 22.
    const auto titleHeight = titleTextWidth > columnWidth ? 40 : 22;
    const auto noticeShown = updateNotice.isVisible();

    const auto blockHeight = titleHeight + 8 + 66 + 6 + 18 + (noticeShown ? 4 + 20 : 0);
    // With a one-line title and no notice the block is 22 + 8 + 66 + 6 + 18 = 120, and the offset
    // is (170 - 120) / 2 = 25, which centres the block beside the spiral. The notice adds 24,
    // giving an offset of 13.
    const auto offset = (spiralHeight - blockHeight) / 2;

    titleLabel.setBounds (columnX, 96 + offset, columnWidth, titleHeight);
    descriptionLabel.setBounds (columnX, titleLabel.getBottom() + 8, columnWidth, 66);
    statusLabel.setBounds (columnX, descriptionLabel.getBottom() + 6, columnWidth, 18);

    // A hidden notice gets empty bounds.
    if (noticeShown)
        updateNotice.setBounds (columnX, statusLabel.getBottom() + 4, columnWidth, 20);
    else
        updateNotice.setBounds ({});

    // Bottom row: "Enabled", the hints, "Re-arm Notes".
    juce::Rectangle<int> row (34, height - 78, nonNegative (width - 68), 52);
    const auto leftSlot = row.removeFromLeft (std::min (100, row.getWidth()));
    // Inside the row at height - 78 (300 at the logical size), "Enabled" is 96 x 38, centred in
    // its 100-wide slot and 7 below the row top.
    enabledButton.setBounds (leftSlot.getX() + (leftSlot.getWidth() - 96) / 2, leftSlot.getY() + (52 - 38) / 2, 96, 38);
    row.removeFromLeft (18);

    const auto rightSlot = row.removeFromRight (std::min (100, row.getWidth()));
    // "Re-arm Notes" is 100 x 42 and sits 5 below the row top.
    reArmButton.setBounds (rightSlot.getX() + (rightSlot.getWidth() - 100) / 2, rightSlot.getY() + (52 - 42) / 2, 100, 42);
    row.removeFromRight (10);

    // The two 18-high hint lines are centred in the 52-high row and take the width left between
    // the buttons: 164 at the logical size.
    const auto hintsY = row.getY() + (52 - 36) / 2;
    hintLabel.setBounds (row.getX(), hintsY, row.getWidth(), 18);
    hintDetailLabel.setBounds (row.getX(), hintsY + 18, row.getWidth(), 18);

    // The dialogs cover the whole content.
    for (auto* overlay : { static_cast<juce::Component*> (helpDialog.get()), static_cast<juce::Component*> (supportDialog.get()),
                           static_cast<juce::Component*> (welcomeDialog.get()) })
        if (overlay != nullptr)
            overlay->setBounds (contentWrapper.getLocalBounds());

    // Runs after every layout. Support is raised after welcome, so it ends up above welcome when
    // both are showing.
    bringOverlaysToFront();
}

// Without focus: an update result, a host resize or a grip drag must not take the keyboard
// from the field being typed in. Focus is given only when a dialog opens.
void TenuvoEditor::bringOverlaysToFront()
{
    if (welcomeDialog != nullptr && welcomeDialog->isVisible())
        welcomeDialog->toFront (false);

    if (supportDialog != nullptr && supportDialog->isVisible())
        supportDialog->toFront (false);
}

void TenuvoEditor::paintContent (juce::Graphics& g)
{
    const auto& p = currentPalette();
    const auto w = (float) contentWrapper.getWidth(), h = (float) contentWrapper.getHeight();

    g.fillAll (p.colour (base));

    g.setColour (p.colour (base));
    g.fillRect (juce::Rectangle<int> (0, 0, logicalWidth, 58));

    // One device pixel at any scale of 1 or more.
    const auto pixelScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    g.setColour (p.colour (surface2));
    // The max keeps the line one logical unit thick at scales below 1.
    g.fillRect (juce::Rectangle<float> (0.0f, 58.0f, (float) logicalWidth, 1.0f / std::max (pixelScale, 1.0f)));

    // The half-pixel offsets put the 1-wide outline on whole pixels; at 460 x 378 the panel is 435
    // x 295.
    const juce::Rectangle<float> panel (12.5f, 70.5f, std::max (0.0f, w - 25.0f), std::max (0.0f, h - 83.0f));
    g.setColour (p.colour (surface0));
    g.fillRoundedRectangle (panel, 6.0f);
    g.setColour (p.colour (surface2));
    g.drawRoundedRectangle (panel, 6.0f, 1.0f);

    const auto& card = contentWrapper.card;

    // The card has no size until layoutContent first runs, and nothing is drawn for it until then.
    if (card.getWidth() > 0 && card.getHeight() > 0)
    {
        const juce::Rectangle<float> r ((float) card.getX() + 0.5f, (float) card.getY() + 0.5f,
                                        (float) card.getWidth() - 1.0f, (float) card.getHeight() - 1.0f);
        g.setColour (p.colour (mantle));
        g.fillRoundedRectangle (r, 5.0f);
        g.setColour (p.colour (surface2));
        g.drawRoundedRectangle (r, 5.0f, 1.0f);
    }

    // At the logical height rowTop is 286. The vertical divider at x 143 runs from 302 to 352 and
    // lies midway between the "Enabled" slot's right edge (134) and the hints' left edge (152).
    const auto rowTop = contentWrapper.getHeight() - 92;
    g.setColour (p.colour (surface2).withAlpha (0.72f));
    g.drawHorizontalLine (rowTop, 34.0f, 34.0f + (w - 68.0f));
    g.drawVerticalLine (143, (float) (rowTop + 16), (float) (rowTop + 80 - 14));
}
