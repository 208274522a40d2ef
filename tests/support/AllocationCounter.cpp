#include "AllocationCounter.h"

#include <cerrno>
#include <cstdlib>
#include <malloc.h>

// glibc's own entry points, which the replacements below forward to.
extern "C"
{
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void* __libc_memalign (size_t, size_t);
    void __libc_free (void*);
}

namespace
{
    thread_local bool counting = false;
    thread_local size_t allocations = 0;

    inline void note()
    {
        if (counting)
            ++allocations;
    }
}

extern "C"
{
    void* malloc (size_t size)                 { note(); return __libc_malloc (size); }
    void* calloc (size_t n, size_t size)       { note(); return __libc_calloc (n, size); }
    void* realloc (void* p, size_t size)       { note(); return __libc_realloc (p, size); }
    void free (void* p)                        { __libc_free (p); }
    void* memalign (size_t align, size_t size) { note(); return __libc_memalign (align, size); }
    void* aligned_alloc (size_t align, size_t size) { note(); return __libc_memalign (align, size); }
    void* valloc (size_t size)                 { note(); return __libc_memalign (4096, size); }

    int posix_memalign (void** out, size_t align, size_t size)
    {
        note();
        void* p = __libc_memalign (align, size);

        if (p == nullptr)
            return ENOMEM;

        *out = p;
        return 0;
    }
}

namespace allocation_counter
{
    Scope::Scope()              { allocations = 0; counting = true; }
    Scope::~Scope()             { counting = false; }
    size_t Scope::count() const { return allocations; }
}
