#include "ThreadCalls.h"

#include <atomic>
#include <pthread.h>
#include <unistd.h>

namespace
{
std::atomic<bool> counting { false };
std::atomic<long> locks { 0 }, writes { 0 };
pthread_t countedThread {};

void note (std::atomic<long>& count) noexcept
{
    if (counting.load (std::memory_order_relaxed) && pthread_equal (pthread_self(), countedThread))
        count.fetch_add (1, std::memory_order_relaxed);
}
} // namespace

void ThreadCalls::start() noexcept
{
    countedThread = pthread_self();
    locks = 0;
    writes = 0;
    counting = true;
}

ThreadCalls::Counts ThreadCalls::stop() noexcept
{
    counting = false;
    return { locks.load(), writes.load() };
}

#if defined(__GLIBC__) && defined(__x86_64__)
// glibc's own entry points, which the replacements below forward to. The mutex calls are
// reached under their older internal names, so that no lookup (which itself locks) is needed.
extern "C"
{
int glibcMutexLock (pthread_mutex_t*);
int glibcMutexTryLock (pthread_mutex_t*);
__asm__(".symver glibcMutexLock,__pthread_mutex_lock@GLIBC_2.2.5");
__asm__(".symver glibcMutexTryLock,__pthread_mutex_trylock@GLIBC_2.2.5");
ssize_t __write (int, const void*, size_t);

int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    note (locks);
    return glibcMutexLock (mutex);
}

int pthread_mutex_trylock (pthread_mutex_t* mutex)
{
    note (locks);
    return glibcMutexTryLock (mutex);
}

ssize_t write (int fd, const void* data, size_t size)
{
    note (writes);
    return __write (fd, data, size);
}
}
#endif
