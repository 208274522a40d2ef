#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tavoli
{
    /** A tooltip window for the components inside its parent, so that one tip shows at a time:
        the tips of a part that has a tooltip window of its own (a dialog with its own look) are
        left to that window, and a tip is kept inside the part of the parent that is on screen,
        within every component above it (the editor's window), placed by the look-and-feel's
        rule for that area. */
    class ScopedTooltipWindow : public juce::TooltipWindow
    {
    public:
        using juce::TooltipWindow::TooltipWindow;
        ~ScopedTooltipWindow() override;

        juce::String getTipFor (juce::Component& c) override;

        /** The parent's area that its ancestors leave on screen, in the parent's coordinates. */
        juce::Rectangle<int> visibleArea() const;

        void moved() override;
        void resized() override;

    private:
        void keepInsideVisibleArea();

        juce::String lastTip;   // the tip JUCE is showing or about to show

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScopedTooltipWindow)
    };
}
