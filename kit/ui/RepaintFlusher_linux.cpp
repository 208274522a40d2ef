#include "RepaintFlusher.h"

namespace tavoli
{
    // X11 windows paint their repaints without waiting for a vertical blank: nothing to do.
    class RepaintFlusher::Watch
    {
    };

    RepaintFlusher::RepaintFlusher (Checks) {}
    RepaintFlusher::~RepaintFlusher() = default;

    int RepaintFlusher::check (double)
    {
        return 0;
    }

    void RepaintFlusher::vblankArrived (juce::Component&, double) {}
}
