#pragma once

// Counts the heap allocations made by one thread between start() and stop(). The executable
// that links AllocationCounter.cpp has its allocator replaced: malloc and its relatives on
// glibc (which catches operator new, JUCE's HeapBlock and C code alike), the global operator
// new elsewhere.
namespace AllocationCounter
{
/** Starts counting the calling thread's allocations from zero. */
void start() noexcept;

/** Stops counting; returns the number of allocations since start(). */
long stop() noexcept;
} // namespace AllocationCounter
