/*
 * Draws the kit's keyboard-focus ring, supplies its fallback colour from the current palette, and
 * scrolls a control into view through each viewport that holds it, nearest first.
 */
#include "KeyboardFocusMarker.h"
#include "Palette.h"

namespace tavoli::focus
{
    void drawRing (juce::Graphics& g, juce::Rectangle<int> bounds, juce::Colour colour, float cornerSize)
    {
        g.setColour (colour);

        if (cornerSize <= 0.0f)
        {
            g.drawRect (bounds.reduced (1), 2);
            return;
        }

        // The rounded ring keeps the same 1-pixel inset, and its sizes are clamped at 0 for a
        // control under 2 pixels wide or high.
        g.drawRoundedRectangle ((float) bounds.getX() + 1.0f, (float) bounds.getY() + 1.0f,
                                std::max ((float) bounds.getWidth() - 2.0f, 0.0f),
                                std::max ((float) bounds.getHeight() - 2.0f, 0.0f), cornerSize, 2.0f);
    }

    juce::Colour textColour()
    {
        return theme::currentPalette().colour (theme::text);
    }

    void scrollIntoView (juce::Component& control)
    {
        // A little room around it, so that its ring shows whole.
        constexpr int margin = 6;

        for (auto* viewport = control.findParentComponentOfClass<juce::Viewport>(); viewport != nullptr;
             viewport = viewport->findParentComponentOfClass<juce::Viewport>())
        {
            auto* viewed = viewport->getViewedComponent();

            if (viewed == nullptr || ! viewed->isParentOf (&control))
                continue;

            const auto wanted = viewed->getLocalArea (&control, control.getLocalBounds()).expanded (margin);
            const auto view = viewport->getViewArea();
            auto position = view.getPosition();

            // Bottom is checked before top and right before left, so the top-left edge wins when
            // the control is larger than the view. With a view 100 high at y 0, wanted 90–130
            // scrolls to 30, and wanted 120–250 scrolls to 120.
            if (wanted.getBottom() > view.getBottom())   position.y = wanted.getBottom() - view.getHeight();
            if (wanted.getY() < position.y)              position.y = wanted.getY();
            if (wanted.getRight() > view.getRight())     position.x = wanted.getRight() - view.getWidth();
            if (wanted.getX() < position.x)              position.x = wanted.getX();

            viewport->setViewPosition (position);
        }
    }
}
