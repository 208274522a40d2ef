/*
 * Drives the header's "Display" button in two modes. Before placeInRow it paints as a stock
 * TextButton. After it, the button paints in header style, hides the scaling, theme-menu and
 * renderer components, and adds its own theme button to the same parent. A click builds a pop-up
 * from EditorScaling's presets, plus an OpenGL item when the renderer is available, and shows it
 * asynchronously. The chosen id comes back through onMenuResult to either the renderer or the
 * scaling. menuOpen stays set while the pop-up is showing, so paint keeps the button filled and
 * the destructor can dismiss the menu.
 */
#include "DisplayMenu.h"

#include "ColourMeasures.h"
#include "EditorScaling.h"
#include "Fonts.h"
#include "OpenGLRendering.h"
#include "PopupMenuPlacement.h"
#include "ThemeMenu.h"

namespace tavoli
{
    namespace
    {
        // Buttons are at most this high and are centred in the row.
        constexpr int headerButtonHeight = 24;
        constexpr int rowGap = 8;
        constexpr int textPadding = 8;         // 4 on each side of "Display"
        constexpr int themeButtonExtra = 39;   // padding and the palette dots beside "Theme"
    }

    DisplayMenu::DisplayMenu (EditorScaling* scalingToUse, ThemeMenu* themeMenuToUse, OpenGLRendering* openGLToUse)
        : scaling (scalingToUse),
          themeMenu (themeMenuToUse),
          openGL (openGLToUse),
          themeButton (themeMenuToUse)
    {
        jassert (scaling != nullptr);

        setName ("Display");
        setButtonText ("Display");
        setTooltip ("UI size and rendering. Drag the bottom-right corner to resize.");
        setWantsKeyboardFocus (true);
        // The button still takes keyboard focus, but a mouse click does not move focus to it.
        setMouseClickGrabsKeyboardFocus (false);
        focusRingCornerSize = 0.0f;   // rounded once it is placed in the header
        setMouseCursor (juce::MouseCursor::PointingHandCursor);
        onClick = [this] { showMenu(); };
        theme::currentPalette().listeners.add (this);
    }

    DisplayMenu::~DisplayMenu()
    {
        theme::removeListener (this);

        // An open pop-up is dismissed so that it does not stay on screen after the button is gone.
        if (menuOpen)
            juce::PopupMenu::dismissAllActiveMenus();

        // placeInRow may have added the theme button member to the parent; it is detached here,
        // before the member itself is destroyed.
        if (auto* parent = themeButton.getParentComponent())
            parent->removeChildComponent (&themeButton);
    }

    bool DisplayMenu::offersRenderer() const
    {
        return openGL != nullptr && openGL->isAvailable();
    }

    //==============================================================================
    juce::PopupMenu DisplayMenu::buildMenu() const
    {
        juce::PopupMenu menu;
        menu.addSectionHeader ("UI size");
        scaling->addScaleItems (menu);

        if (offersRenderer())
        {
            menu.addSeparator();
            menu.addItem (openGLItemId, "OpenGL rendering", true, openGL->isOn());
        }

        return menu;
    }

    void DisplayMenu::showMenu()
    {
        // Recolours the menu's look from this button before each showing, so a theme change made
        // since the last opening is applied.
        theme::applyToPopupMenuLookAndFeel (menuLookAndFeel, *this);

        const auto options = PopupMenuPlacement::placeInHost (juce::PopupMenu::Options().withTargetComponent (this)
                                                                                        .withMaximumNumColumns (1)
                                                                                        .withStandardItemHeight (24));
        auto menu = buildMenu();
        menu.setLookAndFeel (&menuLookAndFeel);
        // Set before the menu shows, so paint draws the filled state for as long as the menu is
        // up.
        menuOpen = true;
        repaint();

        // The callback can run after this button is deleted, and the SafePointer turns that case
        // into a no-op.
        PopupMenuPlacement::showMenuAsync (menu, options, [safeThis = juce::Component::SafePointer<DisplayMenu> (this)] (int result)
        {
            if (safeThis != nullptr)
                safeThis->onMenuResult (result);
        });
    }

    void DisplayMenu::onMenuResult (int result)
    {
        // Every result clears the open state, including a dismissal.
        menuOpen = false;

        // The renderer id is tested first, so only other ids at or above presetItemOffset reach
        // the scaling. The renderer item flips the current on or off state.
        if (result == openGLItemId && openGL != nullptr)
            openGL->setEnabled (! openGL->isOn(), true);
        else if (result >= EditorScaling::presetItemOffset)
            scaling->onMenuResult (result);

        repaint();
    }

    //==============================================================================
    juce::Font DisplayMenu::headerFont (int height)
    {
        // Takes the font from the theme button's look-and-feel, so both header buttons share the
        // same typeface.
        return themeButton.getLookAndFeel().getTextButtonFont (themeButton, height);
    }

    void DisplayMenu::placeInRow (juce::Rectangle<int>& area)
    {
        // From here on, paintButton draws in header style and the focus ring gets rounded corners.
        headerStyle = true;
        focusRingCornerSize = 4.0f;

        for (juce::Component* hidden : { static_cast<juce::Component*> (scaling), static_cast<juce::Component*> (themeMenu),
                                         static_cast<juce::Component*> (openGL) })
            if (hidden != nullptr)
                hidden->setVisible (false);

        auto* parent = getParentComponent();

        // The theme button is added to the parent only once, so repeated layouts leave it in
        // place.
        if (parent != nullptr && themeButton.getParentComponent() != parent)
            parent->addAndMakeVisible (themeButton);

        const auto font = headerFont (headerButtonHeight);
        // Caps the height at 24 and centres it, so a 30-high row puts the buttons at y + 3.
        const auto h = std::min (area.getHeight(), headerButtonHeight);
        const auto y = area.getY() + (area.getHeight() - h) / 2;

        // Each component gets its wanted width clipped to what is left, and then a gap of up to 8
        // is taken. In a 60-wide row, a 50-wide Display leaves 10, the gap leaves 2, and Theme
        // gets 2 pixels.
        const auto placeAtRightEnd = [&] (juce::Component& c, int wanted)
        {
            const auto w = std::min (wanted, area.getWidth());
            c.setBounds (area.getRight() - w, y, w, h);
            area.removeFromRight (w);
            area.removeFromRight (std::min (rowGap, area.getWidth()));
        };

        // Display is placed first, so it ends up rightmost with Theme to its left.
        placeAtRightEnd (*this, juce::roundToInt (fonts::glyphWidth (font, getButtonText())) + textPadding);

        // Without a parent the theme button was never added, so it is not placed.
        if (parent != nullptr)
            placeAtRightEnd (themeButton, juce::roundToInt (fonts::glyphWidth (font, themeButton.getButtonText())) + themeButtonExtra);
    }

    //==============================================================================
    void DisplayMenu::paintButton (juce::Graphics& g, bool highlighted, bool down)
    {
        if (! headerStyle)
        {
            juce::TextButton::paintButton (g, highlighted, down);
            return;
        }

        auto c = findColour (juce::TextButton::textColourOffId);

        // Hover, press or an open menu fills the button with surface1, and the text colour is then
        // pushed to 4.5:1 against that fill.
        if (highlighted || down || menuOpen)
        {
            const auto fill = theme::currentPalette().colour (theme::surface1);
            g.setColour (fill);
            g.fillRoundedRectangle (getLocalBounds().toFloat(), 4.0f);
            c = theme::ensureContrast (c, fill, 4.5f);
        }

        if (! isEnabled())
            c = c.withMultipliedAlpha (0.5f);

        g.setColour (c);
        g.setFont (headerFont (getHeight()));
        // The text is inset 4 pixels on each side, which matches the textPadding used when sizing
        // the button.
        g.drawFittedText (getButtonText(), 4, 0, std::max (0, getWidth() - 8), std::max (0, getHeight()),
                          juce::Justification::centredLeft, 1);
    }

    void DisplayMenu::themeChanged()
    {
        repaint();
    }
}
