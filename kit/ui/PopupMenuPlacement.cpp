/*
 * Opens each pop-up menu inside the editor's host component, next to the button that opened it.
 * placeInHost finds the host from the target and stretches it over the space above or below the
 * target. It then rewrites the options so JUCE opens the menu in the host. showMenuAsync shows the
 * menu through a replaceable launcher, falling back to JUCE's own.
 */
#include "PopupMenuPlacement.h"

namespace tavoli::PopupMenuPlacement
{
namespace
{
    Launcher& launcher()
    {
        static Launcher l;
        return l;
    }

    // A button nearer than this to the edge of the usable area gets the whole area.
    constexpr int minimumMenuSpace = 48;
}

Host::Host()
{
    setName ("Popup host");
    setAlwaysOnTop (true);
    // Clicks pass through the host itself but reach its children, so the menus take input while
    // the empty host does not block the editor.
    setInterceptsMouseClicks (false, true);
}

Host::~Host() = default;

bool Host::keyPressed (const juce::KeyPress& key)
{
    // Tab is consumed only while a menu is open in the host.
    return key.isKeyCode (juce::KeyPress::tabKey) && getNumChildComponents() > 0;
}

Host* findHost (juce::Component& start)
{
    for (auto* c = &start; c != nullptr; c = c->getParentComponent())
        for (auto* child : c->getChildren())
            if (auto* host = dynamic_cast<Host*> (child))
                return host;

    return nullptr;
}

juce::PopupMenu::Options placeInHost (juce::PopupMenu::Options options)
{
    auto* target = options.getTargetComponent();
    auto* host = target != nullptr ? findHost (*target) : nullptr;
    auto* parent = host != nullptr ? host->getParentComponent() : nullptr;

    if (parent == nullptr)
        return options;

    const auto p = parent->getLocalBounds();
    // The usable area is the parent inset by 4 px on each side, and the target is clamped into it.
    const auto ax = p.getX() + 4, ay = p.getY() + 4;
    const auto aw = std::max (p.getWidth() - 8, 0), ah = std::max (p.getHeight() - 8, 0);

    const auto t = parent->getLocalArea (nullptr, options.getTargetScreenArea());
    const auto x = juce::jlimit (ax, ax + std::max (aw - t.getWidth(), 0), t.getX());
    const auto y = juce::jlimit (ay, ay + std::max (ah - t.getHeight(), 0), t.getY());
    const auto w = std::min (t.getWidth(), aw), h = std::min (t.getHeight(), ah);

    // The menu opens upward when the target's centre lies in the lower half. Example: in a 400 px
    // parent, a target at y 300 with height 20 has centre 310 against 200, so the host spans y 4
    // to 300.
    const auto up = y + h / 2 > ay + ah / 2;
    const auto regionTop = up ? ay : y + h;
    const auto space = up ? std::max (y - ay, 0) : std::max (ay + ah - (y + h), 0);

    if (space < minimumMenuSpace)
        host->setBounds (ax, ay, aw, ah);
    else
        host->setBounds (ax, regionTop, aw, space);

    host->toFront (false);

    // The menu is aimed at a 1 px strip touching the target's top or bottom edge, at least 1 px
    // wide.
    juce::Rectangle<int> strip (x, up ? y - 1 : y + h, std::max (w, 1), 1);

    // JUCE keeps only the part of the target that lies inside the host less the menu's border,
    // and opens the menu at the host's top left when nothing is left: keep the strip inside.
    const auto border = target->getLookAndFeel().getPopupMenuBorderSizeWithOptions (options);
    const auto usable = host->getLocalArea (nullptr, host->getScreenBounds().reduced (border));
    auto stripInHost = host->getLocalArea (parent, strip);
    stripInHost.setY (juce::jlimit (usable.getY(), std::max (usable.getY(), usable.getBottom() - 1), stripInHost.getY()));
    strip = parent->getLocalArea (host, stripInHost);

    return options.withParentComponent (host)
                  .withTargetScreenArea (parent->localAreaToGlobal (strip))
                  .withPreferredPopupDirection (up ? juce::PopupMenu::Options::PopupDirection::upwards
                                                   : juce::PopupMenu::Options::PopupDirection::downwards)
                  .withItemThatMustBeVisible (0);
}

void showMenuAsync (juce::PopupMenu& menu, const juce::PopupMenu::Options& options,
                    std::function<void (int)> callback)
{
    if (launcher())
        launcher() (menu, options, std::move (callback));
    else
        menu.showMenuAsync (options, std::move (callback));
}

void setLauncher (Launcher l)
{
    launcher() = std::move (l);
}
}
