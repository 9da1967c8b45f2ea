#pragma once

#include <cstddef>

namespace tarvix::test
{

// Counts heap allocations made by the current thread while an instance is alive.
// Used to show that audio-thread code allocates nothing after prepare.
class AllocationCounter
{
public:
    AllocationCounter();
    ~AllocationCounter();

    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;

    std::size_t count() const;
    // Bytes requested by those allocations (a realloc counts its new size).
    std::size_t bytes() const;

    // Blocks allocated through the C allocator by every thread and not yet freed: a leak check
    // compares it before and after. Always 0 in sanitizer builds, which bring their own allocator.
    static long long liveBlocks();
};

} // namespace tarvix::test
