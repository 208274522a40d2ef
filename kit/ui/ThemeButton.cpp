/*
 * Runs the life of the theme picker pop-up. A click on the button opens a ThemePicker and a
 * full-size ClickCatcher backdrop as children of an overlay component. A second click, or a click
 * on the backdrop, asks the picker to dismiss itself. The picker reports its close through
 * onClose, which lands in dismissPicker. That takes both components off the screen at once and
 * parks them in closingPicker and closingBackdrop until a posted message deletes them, so a picker
 * is not deleted while its own close is still running. The destructor instead deletes an open
 * picker directly, and the picker's destructor then puts the earlier theme back.
 */
#include "ThemeButton.h"
#include "ColourMeasures.h"
#include "PopupMenuPlacement.h"
#include "ThemeMenu.h"

namespace tavoli
{
ThemeButton::ClickCatcher::~ClickCatcher() = default;

void ThemeButton::ClickCatcher::mouseDown (const juce::MouseEvent&)
{
    // The backdrop reacts on mouse down, so a press anywhere outside the picker ends it without
    // waiting for the release.
    if (onClick)
        onClick();
}

//==============================================================================
ThemeButton::ThemeButton (ThemeMenu* owner)
    : settingsOwner (owner)
{
    setName ("Theme");
    setButtonText ("Theme");
    setTooltip ("Try the colour themes; Apply keeps the one you like.");
    setWantsKeyboardFocus (true);
    // A click leaves keyboard focus where it is; the button only takes focus by keyboard
    // navigation or when a closing picker hands it back.
    setMouseClickGrabsKeyboardFocus (false);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);

    // With a picker open, dismiss keeps a theme that was tried and cancels otherwise; with none, a
    // new one opens.
    onClick = [this]
    {
        if (picker != nullptr)
            picker->dismiss();
        else
            openPicker();
    };

    // Registered so themeChanged repaints the face in new colours; the destructor unregisters
    // before anything else.
    theme::currentPalette().listeners.add (this);
}

ThemeButton::~ThemeButton()
{
    theme::removeListener (this);

    if (picker != nullptr)
    {
        picker->onClose = nullptr;

        if (auto* parent = picker->getParentComponent())
            parent->removeChildComponent (picker.get());

        // The picker was given this button's look-and-feel, so it is detached before the picker is
        // deleted.
        picker->setLookAndFeel (nullptr);
        picker.reset();   // cancels
    }

    if (backdrop != nullptr)
    {
        if (auto* parent = backdrop->getParentComponent())
            parent->removeChildComponent (backdrop.get());

        backdrop.reset();
    }

    repaint();

    // A picker still waiting for its posted deletion is deleted here, since that message will find
    // the button gone and do nothing.
    if (closingPicker != nullptr)
        closingPicker->setLookAndFeel (nullptr);

    closingBackdrop.reset();
    closingPicker.reset();
}

void ThemeButton::openPicker()
{
    // A second open while one is showing is ignored, and without an owner there is no settings key
    // or folder to work with.
    if (picker != nullptr || settingsOwner == nullptr)
        return;

    juce::Component* overlay = nullptr;

    // The overlay is the parent of the pop-up host when there is one, else the top-level window;
    // the picker and backdrop both become its children.
    if (auto* host = PopupMenuPlacement::findHost (*this))
        overlay = host->getParentComponent();
    else
        overlay = getTopLevelComponent();

    if (overlay == nullptr)
        return;

    // Added before the picker and sized to the whole overlay, so it lies under the picker and
    // catches every click outside it.
    backdrop = std::make_unique<ClickCatcher>();
    backdrop->setName ("Theme picker backdrop");
    backdrop->onClick = [this]
    {
        if (picker != nullptr)
            picker->dismiss();
    };
    overlay->addAndMakeVisible (*backdrop);
    backdrop->setBounds (overlay->getLocalBounds());

    picker = std::make_unique<ThemePicker> (settingsOwner, theme::findSiblingPlugins (settingsOwner->settingsFolder,
                                                                                       settingsOwner->overrideBaseDir));
    picker->setLookAndFeel (&getLookAndFeel());
    // Apply and cancel end the same way here; the picker has already stored or restored the theme
    // before calling this.
    picker->onClose = [this] (bool) { dismissPicker(); };
    overlay->addAndMakeVisible (*picker);

    // Size: rows shrink from 24 down to 18 pixels until the panel fits above or below the button.
    const auto p = overlay->getLocalBounds();
    // The usable area is the overlay inset by 4 pixels on each side, and the gaps above and below
    // the button keep 4 pixels clear. For example, a 800 by 600 overlay and a button spanning y 10
    // to 34 give ah 592, spaceBelow 596 - 34 - 4 = 558 and spaceAbove 2, so room is 558.
    const auto ax = p.getX() + 4, ay = p.getY() + 4;
    const auto aw = std::max (p.getWidth() - 8, 0), ah = std::max (p.getHeight() - 8, 0);
    const auto t = overlay->getLocalArea (this, getLocalBounds());
    const auto spaceBelow = (ay + ah) - t.getBottom() - 4;
    const auto spaceAbove = t.getY() - ay - 4;
    const auto room = std::max (spaceBelow, spaceAbove);

    auto unit = 24;
    auto size = picker->preferredSize (unit);

    // The unit drops one pixel at a time. At 18 the height is only capped to the whole area, and
    // it may still exceed room; placement then falls back to the top of the area.
    while (size.height > room)
    {
        if (unit <= 18)
        {
            size.height = std::min (size.height, ah);
            break;
        }

        size = picker->preferredSize (--unit);
    }

    // Only the width needs clamping here, because the loop already limited the height.
    const auto w = std::min (size.width, aw), h = size.height;
    picker->unitSize = unit;

    // Position: below the button, else above it, else at the top of the area; right edges
    // aligned, but never left of the centre.
    auto y = h <= spaceBelow ? t.getBottom() + 4 : h <= spaceAbove ? t.getY() - h - 4 : ay;
    // This keeps the panel inside the area even when it is taller than either gap.
    y = juce::jlimit (ay, std::max (ay, ay + ah - h), y);

    // The panel's right edge is aligned with the button's, but x never goes left of the centred
    // position. For example, aw 792 and w 300 centre at x 250. A button whose right edge is at 700
    // gives x 400, and one whose right edge is at 350 gives x 250.
    auto x = std::max (t.getRight() - w, ax + std::max (aw - w, 0) / 2);
    x = juce::jlimit (ax, std::max (ax, ax + aw - w), x);

    picker->setBounds (x, y, w, h);
    picker->toFront (true);

    // Focus goes to the picker so its arrow, Return and Escape keys work at once; it is only
    // grabbed when the picker is actually on screen.
    if (picker->isShowing())
        picker->grabKeyboardFocus();

    // The button keeps its highlighted face while a picker is open (paintButton checks picker).
    repaint();
}

// This runs from inside the picker's close via onClose, so the picker cannot be deleted here; it
// is only moved aside and deleted later.
void ThemeButton::dismissPicker()
{
    // The keys go back to the button that opened the picker.
    const auto pickerHadFocus = picker != nullptr && picker->hasKeyboardFocus (true);

    for (auto* c : { static_cast<juce::Component*> (picker.get()), static_cast<juce::Component*> (backdrop.get()) })
        if (c != nullptr)
            if (auto* parent = c->getParentComponent())
                parent->removeChildComponent (c);

    if (picker != nullptr)
        picker->onClose = nullptr;

    // Emptying picker lets openPicker open a new one and drops the highlighted face.
    closingPicker = std::move (picker);
    closingBackdrop = std::move (backdrop);

    if (pickerHadFocus && isShowing())
        grabKeyboardFocus();

    repaint();

    // The SafePointer drops the message when the button has been deleted first; the destructor has
    // then already deleted the parked components.
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<ThemeButton> (this)]
    {
        if (safe == nullptr)
            return;

        if (safe->closingPicker != nullptr)
            safe->closingPicker->setLookAndFeel (nullptr);

        safe->closingPicker.reset();
        safe->closingBackdrop.reset();
    });
}

void ThemeButton::cancelPicker()
{
    // close(false) restores the start theme and the siblings, then calls onClose, which takes the
    // picker down through dismissPicker.
    if (picker != nullptr)
        picker->close (false);
}

void ThemeButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto& p = theme::currentPalette();
    auto c = findColour (juce::TextButton::textColourOffId);

    if (highlighted || down || picker != nullptr)
    {
        g.setColour (p.colour (theme::surface1));
        g.fillRoundedRectangle (getLocalBounds().toFloat(), 4.0f);
        // The text is passed through ensureContrast at 4.5 against the surface1 fill it now sits
        // on.
        c = theme::ensureContrast (c, p.colour (theme::surface1), 4.5f);
    }

    const auto b = getLocalBounds();
    // Dots and text are inset 4 pixels at each side and left-aligned; the width never goes below
    // zero.
    theme::drawDotsAndText (g, *this, { b.getX() + 4, b.getY(), std::max (b.getWidth() - 8, 0), std::max (b.getHeight(), 0) },
                            c, juce::Justification::centredLeft);
}

void ThemeButton::themeChanged()
{
    repaint();
}
}
