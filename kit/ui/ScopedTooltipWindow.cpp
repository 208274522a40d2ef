#include "ScopedTooltipWindow.h"

namespace tavoli
{
    ScopedTooltipWindow::~ScopedTooltipWindow() = default;

    juce::String ScopedTooltipWindow::getTipFor (juce::Component& c)
    {
        auto* parent = getParentComponent();

        if (parent == nullptr)
            return juce::TooltipWindow::getTipFor (c);

        if (&c != parent && ! parent->isParentOf (&c))
            return {};

        for (auto* part = &c; part != parent; part = part->getParentComponent())
            for (auto* child : part->getChildren())
                if (child != this && dynamic_cast<juce::TooltipWindow*> (child) != nullptr)
                    return {};

        const auto tip = juce::TooltipWindow::getTipFor (c);

        if (tip.isNotEmpty())
            lastTip = tip;

        return tip;
    }

    juce::Rectangle<int> ScopedTooltipWindow::visibleArea() const
    {
        auto* parent = getParentComponent();

        if (parent == nullptr)
            return getBounds();

        auto area = parent->getLocalBounds();

        for (auto* above = parent->getParentComponent(); above != nullptr; above = above->getParentComponent())
            area = area.getIntersection (parent->getLocalArea (above, above->getLocalBounds()));

        return area;
    }

    void ScopedTooltipWindow::moved()
    {
        juce::TooltipWindow::moved();
        keepInsideVisibleArea();
    }

    void ScopedTooltipWindow::resized()
    {
        juce::TooltipWindow::resized();
        keepInsideVisibleArea();
    }

    // JUCE places the tip inside the parent's bounds only; a parent larger than its window
    // would let it run past the window's edge. Placed again for the area that shows, the tip
    // also keeps clear of the pointer, as JUCE places it.
    void ScopedTooltipWindow::keepInsideVisibleArea()
    {
        auto* parent = getParentComponent();

        if (parent == nullptr || lastTip.isEmpty())
            return;

        const auto area = visibleArea();

        if (area.isEmpty() || area.contains (getBounds()))
            return;

        const auto pointer = parent->getLocalPoint (nullptr, juce::Desktop::getMousePosition());
        const auto placed = getLookAndFeel().getTooltipBounds (lastTip, pointer, area);

        if (placed != getBounds())
            setBounds (placed);
    }
}
