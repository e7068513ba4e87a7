/*
 * Counts the heap allocations of one thread by replacing the allocator for the whole test
 * executable. Every replacement calls note(), which adds one only between start() and stop() and
 * only on the thread that called start(). Frees are never counted.
 */
#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>
#include <pthread.h>

namespace
{
std::atomic<bool> counting { false };
std::atomic<long> allocations { 0 };
// Set in start() before counting is switched on, so any note() that sees counting as true compares
// against the thread that started the count.
pthread_t countedThread {};

void note() noexcept
{
    if (counting.load (std::memory_order_relaxed) && pthread_equal (pthread_self(), countedThread))
        allocations.fetch_add (1, std::memory_order_relaxed);
}
} // namespace

void AllocationCounter::start() noexcept
{
    // The thread and the zeroed total are stored before counting becomes true, so no count lands
    // against a stale thread or an old total.
    countedThread = pthread_self();
    allocations = 0;
    counting = true;
}

long AllocationCounter::stop() noexcept
{
    counting = false;
    return allocations.load();
}

#if defined(__GLIBC__)

// glibc's own entry points, which the replacements below forward to.
extern "C"
{
void* __libc_malloc (size_t);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);
void* __libc_memalign (size_t, size_t);
void __libc_free (void*);

void* malloc (size_t size)
{
    note();
    return __libc_malloc (size);
}

void* calloc (size_t count, size_t size)
{
    note();
    return __libc_calloc (count, size);
}

void* realloc (void* pointer, size_t size)
{
    note();
    return __libc_realloc (pointer, size);
}

void* memalign (size_t alignment, size_t size)
{
    note();
    return __libc_memalign (alignment, size);
}

// aligned_alloc is served by the same glibc memalign as memalign itself.
void* aligned_alloc (size_t alignment, size_t size)
{
    note();
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** result, size_t alignment, size_t size)
{
    note();
    *result = __libc_memalign (alignment, size);
    return *result != nullptr ? 0 : 12; // ENOMEM
}

void free (void* pointer)
{
    __libc_free (pointer);
}
}

#else

void* operator new (std::size_t size)
{
    note();
    // A zero-size request asks malloc for one byte, so new still returns a distinct non-null
    // pointer.
    if (void* p = std::malloc (size != 0 ? size : 1))
        return p;
    throw std::bad_alloc();
}

void* operator new[] (std::size_t size)
{
    // The array forms forward to the scalar ones, so each array new counts once.
    return operator new (size);
}

void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    note();
    return std::malloc (size != 0 ? size : 1);
}

void* operator new[] (std::size_t size, const std::nothrow_t& tag) noexcept
{
    return operator new (size, tag);
}

// Deletes go straight to free and are not counted.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

#endif
