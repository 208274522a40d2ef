/*
 * Tests how popup menus are placed inside a Host component that sits in the editor's content next
 * to the button that opens the menu. placeInHost takes options that target a button and, when the
 * content holds a Host, sizes the host to the button's roomier side and points the menu there.
 * Without a host, the options come back unchanged. Menus are shown through a replaceable launcher,
 * so showing one can be tested without a display.
 */
#include "kit/ui/PopupMenuPlacement.h"
#include "support/Pixels.h"

#include <gtest/gtest.h>

using tavoli::PopupMenuPlacement::Host;
using tavoli::PopupMenuPlacement::placeInHost;
using Direction = juce::PopupMenu::Options::PopupDirection;

namespace
{
    /** The editor's content as the kit sees it: a parent with the host and a button. */
    struct Content
    {
        // The host is a sibling of the row that holds the button, which is the nesting placeInHost
        // has to find its way through. Each test then sets the button's bounds.
        explicit Content (int width, int height)
        {
            parent.setBounds (0, 0, width, height);
            parent.addAndMakeVisible (host);
            parent.addAndMakeVisible (row);
            row.setBounds (parent.getLocalBounds());
            row.addAndMakeVisible (button);
        }

        juce::PopupMenu::Options place()
        {
            return placeInHost (juce::PopupMenu::Options().withTargetComponent (button));
        }

        juce::Component parent, row;
        Host host;
        juce::TextButton button;
    };
}

// The host passes clicks only to its children and stays above its siblings.
TEST (PopupMenuPlacement, HostTakesNoClicksItselfAndStaysOnTop)
{
    Host host;
    bool self = true, children = false;
    host.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_TRUE (children);
    EXPECT_TRUE (host.isAlwaysOnTop());
}

// The host is the parent inset by 4 on each side and is cut at the button on the side it opens
// toward. Worked case: a 460 by 378 parent with a button at y 10, height 24, opens downward. The
// host runs from y 34 (10 + 24) to 374 (378 − 4), a height of 340, and the one-pixel strip lies at
// y 36.
TEST (PopupMenuPlacement, OpensNextToTheButtonOnTheSideWithMoreRoom)
{
    struct Row
    {
        const char* name;
        juce::Rectangle<int> parent, button;
        juce::Rectangle<int> expectedHost, expectedStrip;
        Direction direction;
    };

    // A button centred exactly on the middle (177 + 12 = 189 = 378 / 2) opens downward. The
    // strip's width is clamped into the inset area: a button spanning −20 to 480 gives 4 to 296. A
    // zero width becomes 1, and a button sticking past the right edge is moved in to 456 − 40 =
    // 416.
    const Row rows[]
    {
        { "a header button opens downwards below it", { 0, 0, 460, 378 }, { 300, 10, 80, 24 },
          { 4, 34, 452, 340 }, { 300, 36, 80, 1 }, Direction::downwards },
        { "a button in the lower half opens upwards above it", { 0, 0, 460, 378 }, { 20, 330, 100, 24 },
          { 4, 4, 452, 326 }, { 20, 327, 100, 1 }, Direction::upwards },
        { "the middle belongs to the upper half", { 0, 0, 460, 378 }, { 20, 177, 100, 24 },
          { 4, 201, 452, 173 }, { 20, 203, 100, 1 }, Direction::downwards },
        { "too little room on the chosen side gives the whole area", { 0, 0, 460, 100 }, { 20, 40, 100, 24 },
          { 4, 4, 452, 92 }, { 20, 39, 100, 1 }, Direction::upwards },
        { "a button wider than the area yields the area's width", { 0, 0, 300, 378 }, { -20, 10, 500, 24 },
          { 4, 34, 292, 340 }, { 4, 36, 292, 1 }, Direction::downwards },
        { "a zero-width button yields a one-pixel strip", { 0, 0, 460, 378 }, { 100, 10, 0, 24 },
          { 4, 34, 452, 340 }, { 100, 36, 1, 1 }, Direction::downwards },
        { "a button outside the area is brought in", { 0, 0, 460, 378 }, { 440, 2, 40, 20 },
          { 4, 24, 452, 350 }, { 416, 26, 40, 1 }, Direction::downwards },
    };

    for (const auto& row : rows)
    {
        Content content (row.parent.getWidth(), row.parent.getHeight());
        content.button.setBounds (row.button);

        const auto options = content.place();

        EXPECT_EQ (options.getParentComponent(), &content.host) << row.name;
        EXPECT_EQ (content.host.getBounds(), row.expectedHost) << row.name;
        // The target area is in screen coordinates, so it is converted back to parent space before
        // comparing.
        EXPECT_EQ (content.parent.getLocalArea (nullptr, options.getTargetScreenArea()), row.expectedStrip) << row.name;
        EXPECT_TRUE (options.getPreferredPopupDirection() == row.direction) << row.name;
        EXPECT_EQ (options.getItemThatMustBeVisible(), 0) << row.name;
        EXPECT_EQ (options.getTargetComponent(), &content.button) << row.name;
    }
}

// Without a Host in the hierarchy, or without a target at all, no parent is set and the target
// area stays as it was.
TEST (PopupMenuPlacement, WithoutAHostTheOptionsStayAsTheyWere)
{
    juce::Component parent;
    juce::TextButton button;
    parent.setBounds (0, 0, 200, 200);
    parent.addAndMakeVisible (button);
    button.setBounds (10, 10, 50, 20);

    const auto before = juce::PopupMenu::Options().withTargetComponent (button).withStandardItemHeight (24);
    const auto after = placeInHost (before);

    EXPECT_EQ (after.getParentComponent(), nullptr);
    EXPECT_EQ (after.getTargetScreenArea(), before.getTargetScreenArea());
    EXPECT_EQ (placeInHost (juce::PopupMenu::Options()).getParentComponent(), nullptr) << "no target";
}

// setLauncher replaces whatever shows menus; the launcher gets the menu, the options and the
// completion callback. Here it answers 7 at once, so result is set before the expectations, and an
// empty launcher is installed again afterwards.
TEST (PopupMenuPlacement, TheLauncherCanBeReplaced)
{
    juce::PopupMenu menu;
    menu.addItem (7, "Seven");
    int shownItems = 0, result = -1;

    tavoli::PopupMenuPlacement::setLauncher ([&] (juce::PopupMenu& m, const juce::PopupMenu::Options&, std::function<void (int)> done)
    {
        shownItems = m.getNumItems();
        done (7);
    });

    tavoli::PopupMenuPlacement::showMenuAsync (menu, {}, [&] (int r) { result = r; });
    tavoli::PopupMenuPlacement::setLauncher ({});

    EXPECT_EQ (shownItems, 1);
    EXPECT_EQ (result, 7);
}
