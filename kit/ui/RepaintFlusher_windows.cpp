/*
 * Paints the pending repaints of desktop windows whose peers stop reporting vertical blanks. A
 * Watch keeps one record per desktop window; each record listens to its peer's vertical blanks and
 * stamps the time of the last one. On each check, follow first syncs the records with the desktop.
 * Then every window without a vertical blank for vblankWaitMs is painted directly. A timer drives
 * check unless the caller does, and an atomic counter tracks the live flushers.
 */
#include "RepaintFlusher.h"
#include "kit/JuceVersionCheck.h"

#include <algorithm>
#include <atomic>
#include <vector>

TAVOLI_WRITTEN_FOR_JUCE_7_0_5 ("JUCE's Windows peer hands its repaints to Windows only at a vertical blank");

namespace tavoli
{
    class RepaintFlusher::Watch : private juce::Timer
    {
    public:
        explicit Watch (Checks checks)
        {
            // With Checks::byCaller no timer runs, so nothing happens until check is called.
            if (checks == Checks::byTimer)
                startTimer (checkIntervalMs);
        }

        ~Watch() override
        {
            stopTimer();
        }

        int check (double nowMs)
        {
            follow (nowMs);

            // Painting can run the message loop, which may close windows: each one is looked up
            // again before its turn.
            std::vector<std::pair<juce::WeakReference<juce::Component>, juce::uint32>> due;

            // A peerId of 0 means the window has no peer. Example: a peer attached at 1000 ms with
            // no blank since is due at 1050 ms; one whose last blank came at 1040 ms is not due at
            // 1060 ms.
            for (auto& w : windows)
                if (w->peerId != 0 && nowMs - w->lastVBlankMs >= vblankWaitMs)
                    due.emplace_back (w->component, w->peerId);

            int flushed = 0;

            for (auto& [component, peerId] : due)
                if (auto* c = component.get())
                    if (auto* peer = c->getPeer(); peer != nullptr && peer->getUniqueID() == peerId)
                    {
                        peer->performAnyPendingRepaintsNow();
                        ++flushed;
                    }

            return flushed;
        }

        void vblankArrived (juce::Component& component, double nowMs)
        {
            if (auto* w = find (component))
                w->lastVBlankMs = nowMs;
        }

    private:
        /** One window on the desktop and the vertical blanks of its peer. */
        struct Window : public juce::ComponentPeer::VBlankListener
        {
            Window (Watch& o, juce::Component& c) : owner (o), component (&c) {}

            ~Window() override
            {
                // Unregisters from the peer before the record goes away.
                attachTo (nullptr, 0.0);
            }

            /** Listens to the window's current peer; a new peer gets the full wait. */
            void attachTo (juce::ComponentPeer* newPeer, double nowMs)
            {
                const auto newId = newPeer != nullptr ? newPeer->getUniqueID() : 0u;

                // Same peer, or still none: the listener and the vertical-blank time are kept.
                if (newId == peerId)
                    return;

                // The old peer is touched only if it still exists with the same id, since the
                // window may already have destroyed it.
                if (peer != nullptr && juce::ComponentPeer::isValidPeer (peer) && peer->getUniqueID() == peerId)
                    peer->removeVBlankListener (this);

                peer = newPeer;
                peerId = newId;
                lastVBlankMs = nowMs;

                if (peer != nullptr)
                    peer->addVBlankListener (this);
            }

            void onVBlank() override
            {
                // Reports at the current hi-res time, the same clock the timer passes to check.
                if (auto* c = component.get())
                    owner.vblankArrived (*c, juce::Time::getMillisecondCounterHiRes());
            }

            Watch& owner;
            juce::WeakReference<juce::Component> component;
            juce::ComponentPeer* peer = nullptr;
            juce::uint32 peerId = 0;
            double lastVBlankMs = 0.0;
        };

        void timerCallback() override
        {
            check (juce::Time::getMillisecondCounterHiRes());
        }

        Window* find (juce::Component& component) const
        {
            for (auto& w : windows)
                if (w->component.get() == &component)
                    return w.get();

            return nullptr;
        }

        /** Forgets the windows that left the desktop and meets the new ones. */
        void follow (double nowMs)
        {
            // Records of deleted windows, or of windows no longer on the desktop, are dropped
            // first; their destructors detach them from their peers.
            windows.erase (std::remove_if (windows.begin(), windows.end(),
                                           [] (const auto& w) { return w->component == nullptr || ! w->component->isOnDesktop(); }),
                           windows.end());

            auto& desktop = juce::Desktop::getInstance();

            for (int i = 0; i < desktop.getNumComponents(); ++i)
            {
                auto* component = desktop.getComponent (i);

                if (component == nullptr)
                    continue;

                auto* w = find (*component);

                if (w == nullptr)
                    w = windows.emplace_back (std::make_unique<Window> (*this, *component)).get();

                // Called for every window on each pass; an unchanged peer returns at once.
                w->attachTo (component->getPeer(), nowMs);
            }
        }

        std::vector<std::unique_ptr<Window>> windows;
    };

    //==============================================================================
    namespace
    {
        std::atomic<int> flushers { 0 };
    }

    RepaintFlusher::RepaintFlusher (Checks checks)
        : watch (std::make_unique<Watch> (checks))
    {
        ++flushers;
    }

    RepaintFlusher::~RepaintFlusher()
    {
        --flushers;
    }

    int RepaintFlusher::running()
    {
        return flushers.load();
    }

    int RepaintFlusher::check (double nowMs)
    {
        return watch->check (nowMs);
    }

    void RepaintFlusher::vblankArrived (juce::Component& window, double nowMs)
    {
        watch->vblankArrived (window, nowMs);
    }
}
