#pragma once

#include <cstddef>

/** Counts heap allocations made by the current thread while a Scope is alive. Every malloc
    family call of the process goes through the counter (operator new included, since it
    allocates with malloc); link AllocationCounter.cpp into the test binary to enable it. */
namespace allocation_counter
{
    struct Scope
    {
        Scope();
        ~Scope();
        size_t count() const;
    };
}
