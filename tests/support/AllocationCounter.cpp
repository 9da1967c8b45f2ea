/*
 * Counts the heap allocations each thread makes while an AllocationCounter is alive, and keeps one
 * tally, shared by all threads, of C-allocator blocks not yet freed. Every operator new ends in
 * malloc and every delete in free. In builds without a sanitizer, malloc and its relatives are
 * replaced here, forward to glibc's __libc_ functions, and note each request. In sanitizer builds
 * only operator new is counted, inside countedAlloc, and the live-block tally stays at zero.
 * Counters nest on a thread: the outermost one resets the figures and inner ones share them.
 */
#include "support/AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
// How many counters are alive on this thread; an allocation is noted only while this is above
// zero, and because it is thread-local, other threads' allocations never reach this thread's
// figures.
thread_local int countingDepth = 0;
thread_local std::size_t allocationsSeen = 0;
thread_local std::size_t bytesSeen = 0;
// Shared by every thread and used only as a tally, so relaxed ordering is enough.
std::atomic<long long> liveBlockCount{0};

void* noteBlock(void* p)
{
    if (p != nullptr)
        liveBlockCount.fetch_add(1, std::memory_order_relaxed);
    return p;
}

void noteAllocation(std::size_t size)
{
    if (countingDepth > 0)
    {
        ++allocationsSeen;
        bytesSeen += size;
    }
}

void* countedAlloc(std::size_t size)
{
    // malloc below is the counting one when it is interposed; count here otherwise.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    noteAllocation(size);
#endif
    // A zero-byte request asks for one byte, so operator new still returns a distinct non-null
    // pointer.
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* countedAlignedAlloc(std::size_t size, std::align_val_t alignment)
{
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    noteAllocation(size);
#endif
    void* p = nullptr;
    // In builds without a sanitizer this call reaches the replacement below, which already notes
    // the allocation; counting is therefore done above only in sanitizer builds, so nothing is
    // counted twice.
    if (posix_memalign(&p, static_cast<std::size_t>(alignment), size == 0 ? 1 : size) == 0)
        return p;
    throw std::bad_alloc();
}
} // namespace

#if !defined(__SANITIZE_THREAD__) && !defined(__SANITIZE_ADDRESS__)
// JUCE's buffers allocate with malloc, not operator new, so the C allocator is interposed too
// (glibc lets an executable define these and forwards to its own implementation).
extern "C"
{
    void* __libc_malloc(std::size_t);
    void* __libc_calloc(std::size_t, std::size_t);
    void* __libc_realloc(void*, std::size_t);
    void* __libc_memalign(std::size_t, std::size_t);
    void __libc_free(void*);

    void* malloc(std::size_t size)
    {
        noteAllocation(size);
        return noteBlock(__libc_malloc(size));
    }
    void* calloc(std::size_t n, std::size_t size)
    {
        noteAllocation(n * size);
        return noteBlock(__libc_calloc(n, size));
    }
    void* realloc(void* p, std::size_t size)
    {
        noteAllocation(size);
        void* moved = __libc_realloc(p, size);
        // A null p means realloc made a new block; a resize to zero that returns null freed the
        // block; any other resize leaves the count unchanged.
        if (p == nullptr)
            noteBlock(moved);
        else if (size == 0 && moved == nullptr)
            liveBlockCount.fetch_sub(1, std::memory_order_relaxed); // realloc to 0 frees
        return moved;
    }
    void free(void* p)
    {
        if (p != nullptr)
            liveBlockCount.fetch_sub(1, std::memory_order_relaxed);
        __libc_free(p);
    }
    void* memalign(std::size_t alignment, std::size_t size)
    {
        noteAllocation(size);
        return noteBlock(__libc_memalign(alignment, size));
    }
    void* aligned_alloc(std::size_t alignment, std::size_t size)
    {
        noteAllocation(size);
        return noteBlock(__libc_memalign(alignment, size));
    }
    int posix_memalign(void** out, std::size_t alignment, std::size_t size)
    {
        noteAllocation(size);
        void* p = noteBlock(__libc_memalign(alignment, size));
        // posix_memalign reports failure through its return value, and *out is left untouched
        // then.
        if (p == nullptr)
            return 12; // ENOMEM
        *out = p;
        return 0;
    }
}
#endif

namespace tarvix::test
{
AllocationCounter::AllocationCounter()
{
    // Only the outermost counter clears the figures, so an outer counter's count() also includes
    // what was allocated while an inner one was alive.
    if (countingDepth++ == 0)
    {
        allocationsSeen = 0;
        bytesSeen = 0;
    }
}

AllocationCounter::~AllocationCounter()
{
    // Nothing is cleared here: the figures remain until the next outermost counter starts.
    --countingDepth;
}

std::size_t AllocationCounter::count() const
{
    // This reads the calling thread's figure, so it must be read on the thread that made the
    // counter.
    return allocationsSeen;
}

std::size_t AllocationCounter::bytes() const
{
    return bytesSeen;
}

long long AllocationCounter::liveBlocks()
{
    return liveBlockCount.load();
}
} // namespace tarvix::test

// Global replacements: every allocation of the test binary goes through the counter.
void* operator new(std::size_t size)
{
    return countedAlloc(size);
}
void* operator new[](std::size_t size)
{
    return countedAlloc(size);
}
void* operator new(std::size_t size, std::align_val_t a)
{
    return countedAlignedAlloc(size, a);
}
void* operator new[](std::size_t size, std::align_val_t a)
{
    return countedAlignedAlloc(size, a);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    // The nothrow forms turn the bad_alloc thrown by countedAlloc into a null return.
    try
    {
        return countedAlloc(size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return countedAlloc(size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void operator delete(void* p) noexcept
{
    // Every delete form goes through free, which lowers the live-block tally in builds without a
    // sanitizer.
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}
