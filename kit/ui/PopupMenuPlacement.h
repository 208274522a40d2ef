#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** Every kit pop-up menu opens inside the editor's pop-up host, next to its button. */
namespace tavoli::PopupMenuPlacement
{
    /** An always-on-top child of the editor's content that takes no clicks itself; the menus
        opened in it do. placeInHost moves and sizes it for each menu. */
    class Host : public juce::Component
    {
    public:
        Host();
        ~Host() override;

        /** A menu open in it keeps Tab and Shift+Tab, which JUCE's menu lets pass: as an
            overlay does, it keeps the keyboard, and the focus stays on what opened it. */
        bool keyPressed (const juce::KeyPress& key) override;

    private:
        JUCE_DECLARE_NON_COPYABLE (Host)
    };

    /** The first host among the direct children of the component, then of each of its
        ancestors; null when there is none. */
    Host* findHost (juce::Component& start);

    /** Moves and sizes the host found from the options' target component over the free space
        above or below the target, and returns options that open the menu inside the host,
        just above or below the target. The options unchanged without a target or a host. */
    juce::PopupMenu::Options placeInHost (juce::PopupMenu::Options options);

    /** How menus are shown: JUCE's asynchronous pop-up unless a test has put its own. */
    using Launcher = std::function<void (juce::PopupMenu& menu, const juce::PopupMenu::Options& options,
                                         std::function<void (int)> callback)>;

    /** Shows the menu through the launcher; the callback gets the chosen id, 0 for none. */
    void showMenuAsync (juce::PopupMenu& menu, const juce::PopupMenu::Options& options,
                        std::function<void (int)> callback);

    /** Replaces the launcher (an empty function gives JUCE's back). */
    void setLauncher (Launcher launcher);
}
