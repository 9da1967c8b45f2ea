#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <optional>
#include <type_traits>

namespace tarvix
{

// A fixed-capacity queue from one producer thread to one consumer thread, without locks or
// allocation: the audio thread hands changes to the message thread through it. push fails when
// the queue is full; the producer decides what to do then.
template <typename T, size_t capacity>
class SpscQueue
{
    static_assert(capacity >= 2 && (capacity & (capacity - 1)) == 0, "capacity is a power of two");
    static_assert(std::is_trivially_copyable_v<T>);

public:
    // Producer thread.
    bool push(const T& item) noexcept
    {
        const size_t tail = writeIndex.load(std::memory_order_relaxed);
        if (tail - readIndex.load(std::memory_order_acquire) >= capacity)
            return false;
        items[tail & (capacity - 1)] = item;
        writeIndex.store(tail + 1, std::memory_order_release);
        return true;
    }

    // Consumer thread.
    std::optional<T> pop() noexcept
    {
        const size_t head = readIndex.load(std::memory_order_relaxed);
        if (head == writeIndex.load(std::memory_order_acquire))
            return std::nullopt;
        const T item = items[head & (capacity - 1)];
        readIndex.store(head + 1, std::memory_order_release);
        return item;
    }

private:
    std::array<T, capacity> items{};
    std::atomic<size_t> writeIndex{0};
    std::atomic<size_t> readIndex{0};
};

} // namespace tarvix
