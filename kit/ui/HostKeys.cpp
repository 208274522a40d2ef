#include "HostKeys.h"

#include "KeyboardScope.h"

namespace tavoli
{
    HostKeys::HostKeys (juce::Component& e, bool inHost)
        : juce::ComponentMovementWatcher (&e),
          editor (e),
          inPluginHost (inHost)
    {
        attach();
    }

    HostKeys::~HostKeys()
    {
        detach();
    }

    void HostKeys::componentPeerChanged()
    {
        detach();
        attach();
    }

    void HostKeys::attach()
    {
        auto* peer = editor.getPeer();

        if (! inPluginHost || peer == nullptr)
            return;

        layer = Layer::attach (*peer);

        if (layer == nullptr)
            return;

        // The end of JUCE's key walk: the window's top-level component, which the walk reaches
        // last, also when no component of the editor has the focus.
        listenedTo = &peer->getComponent();
        listenedTo->addKeyListener (this);
    }

    void HostKeys::detach()
    {
        if (listenedTo != nullptr)
            listenedTo->removeKeyListener (this);

        listenedTo = nullptr;
        layer.reset();
    }

    bool HostKeys::keyPressed (const juce::KeyPress& key, juce::Component*)
    {
        if (layer == nullptr)
            return false;

        const auto mods = key.getModifiers();

        // Tab goes round the editor's controls, wherever the focus was.
        if (key.isKeyCode (juce::KeyPress::tabKey) && ! (mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown()))
            return focus::moveFocusInside (editor, key);

        layer->passOnKeyPress();
        return true;
    }

    bool HostKeys::keyStateChanged (bool isKeyDown, juce::Component*)
    {
        return layer != nullptr && layer->passOnKeyStateChange (isKeyDown);
    }
}
