#include "RepaintFlusher.h"

#include <atomic>

namespace tavoli
{
    // X11 windows paint their repaints without waiting for a vertical blank: nothing to do.
    class RepaintFlusher::Watch
    {
    };

    namespace
    {
        std::atomic<int> flushers { 0 };
    }

    RepaintFlusher::RepaintFlusher (Checks)    { ++flushers; }
    RepaintFlusher::~RepaintFlusher()          { --flushers; }

    int RepaintFlusher::running()
    {
        return flushers.load();
    }

    int RepaintFlusher::check (double)
    {
        return 0;
    }

    void RepaintFlusher::vblankArrived (juce::Component&, double) {}
}
