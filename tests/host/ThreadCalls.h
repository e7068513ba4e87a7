#pragma once

// Counts what one thread asks of the system between start() and stop(): mutex locks (blocking
// and trying) and writes to file descriptors. The executable that links ThreadCalls.cpp
// replaces pthread_mutex_lock, pthread_mutex_trylock and write with counting forwards to
// glibc's; it exports them, so that plug-ins it loads call them too.
namespace ThreadCalls
{
struct Counts
{
    long locks = 0, writes = 0;
};

/** Starts counting the calling thread's calls from zero. */
void start() noexcept;

/** Stops counting; returns the calls since start(). */
Counts stop() noexcept;
} // namespace ThreadCalls
