/*
 * Replaces the malloc family and the two pthread mutex lock calls with versions that forward to
 * glibc. While counting is on for the calling thread, each replacement also adds one to a
 * per-thread tally. Scope resets both tallies and turns counting on; Pause turns it off and later
 * restores what it was. Because the tallies are thread_local, allocations and locks on other
 * threads never show in a Scope's counts.
 */
#include "AllocationCounter.h"

#include <cerrno>
#include <cstdlib>
#include <malloc.h>
#include <pthread.h>

// glibc's own entry points, which the replacements below forward to.
extern "C"
{
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void* __libc_memalign (size_t, size_t);
    void __libc_free (void*);

    // glibc's mutex entry points under their second name, which the replacements below forward to.
    int libcMutexLock (pthread_mutex_t*);
    int libcMutexTrylock (pthread_mutex_t*);
}

// Binds the two names to glibc's own versioned lock symbols, so the forwarding calls reach glibc
// instead of the replacements defined below.
__asm__ (".symver libcMutexLock, __pthread_mutex_lock@GLIBC_2.2.5");
__asm__ (".symver libcMutexTrylock, __pthread_mutex_trylock@GLIBC_2.2.5");

namespace
{
    thread_local bool counting = false;
    thread_local size_t allocations = 0;
    thread_local size_t locks = 0;

    inline void note()
    {
        if (counting)
            ++allocations;
    }

    inline void noteLock()
    {
        if (counting)
            ++locks;
    }
}

extern "C"
{
    void* malloc (size_t size)                 { note(); return __libc_malloc (size); }
    void* calloc (size_t n, size_t size)       { note(); return __libc_calloc (n, size); }
    void* realloc (void* p, size_t size)       { note(); return __libc_realloc (p, size); }
    // Frees are not counted; only the acquiring of memory is.
    void free (void* p)                        { __libc_free (p); }
    void* memalign (size_t align, size_t size) { note(); return __libc_memalign (align, size); }
    void* aligned_alloc (size_t align, size_t size) { note(); return __libc_memalign (align, size); }
    // valloc is served as an allocation aligned to 4096 bytes.
    void* valloc (size_t size)                 { note(); return __libc_memalign (4096, size); }

    int posix_memalign (void** out, size_t align, size_t size)
    {
        note();
        void* p = __libc_memalign (align, size);

        // On failure, ENOMEM is returned and *out is left untouched.
        if (p == nullptr)
            return ENOMEM;

        *out = p;
        return 0;
    }

    // Every juce::CriticalSection and std::mutex locks through these.
    int pthread_mutex_lock (pthread_mutex_t* m)    { noteLock(); return libcMutexLock (m); }
    int pthread_mutex_trylock (pthread_mutex_t* m) { noteLock(); return libcMutexTrylock (m); }
}

namespace allocation_counter
{
    Scope::Scope()                  { allocations = 0; locks = 0; counting = true; }
    Scope::~Scope()                 { counting = false; }
    size_t Scope::count() const     { return allocations; }
    size_t Scope::lockCount() const { return locks; }

    // Remembers whether counting was on so that the destructor can restore it, which lets a Pause
    // sit inside a Scope without ending it.
    Pause::Pause() : wasCounting (counting) { counting = false; }
    Pause::~Pause()                         { counting = wasCounting; }
}
