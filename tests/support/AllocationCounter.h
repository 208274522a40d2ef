#pragma once

#include <cstddef>

/** Counts heap allocations and mutex locks made by the current thread while a Scope is alive.
    Every malloc family call of the process goes through the counter (operator new included,
    since it allocates with malloc), and so does every pthread mutex lock (juce::CriticalSection,
    std::mutex); link AllocationCounter.cpp into the test binary to enable it. */
namespace allocation_counter
{
    struct Scope
    {
        Scope();
        ~Scope();
        size_t count() const;
        size_t lockCount() const;
    };

    /** Stops counting on this thread while it is alive (for what the host does between blocks). */
    struct Pause
    {
        Pause();
        ~Pause();

    private:
        bool wasCounting;
    };
}
