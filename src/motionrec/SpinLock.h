#pragma once

#include <atomic>
#include <chrono>
#include <thread>

namespace tarvix
{

// A lock the audio thread may take: holders only copy a few kilobytes and never allocate or
// block, so a waiter first spins briefly and then yields between attempts instead of sleeping
// on a kernel object whose wake-up could cost a whole audio block.
class SpinLock
{
public:
    void lock() noexcept
    {
        for (int attempt = 0; !tryLock(); ++attempt)
            if (attempt >= spinAttempts)
                std::this_thread::yield();
    }

    // As lock(), but gives up once `patience` has passed. A holder that the scheduler puts aside
    // in the middle of its copy can keep the lock for many milliseconds; the audio thread would
    // rather do without the lock for one block than wait for it.
    bool tryLockFor(std::chrono::microseconds patience) noexcept
    {
        for (int attempt = 0; attempt < spinAttempts; ++attempt)
            if (tryLock())
                return true;
        const auto giveUpAt = std::chrono::steady_clock::now() + patience;
        while (!tryLock())
        {
            if (std::chrono::steady_clock::now() >= giveUpAt)
                return false;
            std::this_thread::yield();
        }
        return true;
    }

    bool tryLock() noexcept
    {
        // Test before exchanging so that spinning waiters do not keep stealing the cache line.
        return state.load(std::memory_order_relaxed) == 0 &&
               state.exchange(1, std::memory_order_acquire) == 0;
    }

    void unlock() noexcept { state.store(0, std::memory_order_release); }

    // Standard name, so std::lock_guard and std::unique_lock work with it.
    bool try_lock() noexcept { return tryLock(); }

private:
    static constexpr int spinAttempts = 20;
    std::atomic<int> state{0};
};

} // namespace tarvix
