#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace tavoli
{
    /** Gives every key pressed in an editor inside a plug-in host to exactly one place: the
        editor when one of its controls uses the key, else the host.

        JUCE 7.0.5 does not: on Linux its X window drops a key no component uses (the host never
        sees it, so Space no longer runs the transport once a click has put the X focus into the
        plug-in); on Windows it hands the host what no component claims as the key goes down or
        up, so the host gets the release of a key the editor used, and the press of a key the
        editor is about to use when no component has the focus yet.

        This listens at the end of JUCE's key walk, on the top-level component of the editor's
        window, where only the keys that no control used arrive. Tab and Shift+Tab stay with the
        editor and move its focus; every other key press goes on to the host's window that the
        editor's window sits in, and its release follows it there: on Linux as an X key event
        sent to the host's client, on Windows as the same messages posted to that window. A key
        that reaches no component at all (a modifier key alone) goes on too.

        Only while the editor is in a plug-in host: elsewhere (the Standalone, a test's window)
        JUCE handles the keys as ever. */
    class HostKeys : private juce::ComponentMovementWatcher,
                     private juce::KeyListener
    {
    public:
        /** inPluginHost: the editor is shown by a plug-in host, in a window of the host's. */
        HostKeys (juce::Component& editor, bool inPluginHost);
        ~HostKeys() override;

        /** The platform's side: the raw key events of a plug-in window, and the host's window
            it sits in. One implementation per platform. */
        class Layer;

    private:
        void componentMovedOrResized (bool, bool) override {}
        void componentPeerChanged() override;
        void componentVisibilityChanged() override {}
        using juce::ComponentMovementWatcher::componentMovedOrResized;
        using juce::ComponentMovementWatcher::componentVisibilityChanged;

        bool keyPressed (const juce::KeyPress& key, juce::Component* origin) override;
        bool keyStateChanged (bool isKeyDown, juce::Component* origin) override;

        void attach();
        void detach();

        juce::Component& editor;
        const bool inPluginHost;
        juce::Component::SafePointer<juce::Component> listenedTo;
        std::unique_ptr<Layer> layer;

        JUCE_DECLARE_NON_COPYABLE (HostKeys)
    };

    class HostKeys::Layer
    {
    public:
        /** The layer for this plug-in window; null when the window has no native parent to pass
            keys to. */
        static std::unique_ptr<Layer> attach (juce::ComponentPeer& peer);
        virtual ~Layer() = default;

        /** The key press JUCE is handling now, which no control used, goes to the host. */
        virtual void passOnKeyPress() = 0;

        /** A key went down or up: true when JUCE must not hand it on itself (the layer does it,
            or the key is the editor's). */
        virtual bool passOnKeyStateChange (bool isKeyDown) = 0;
    };
}
