#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace tarvix
{

// A small value written now and then and read from any thread (the audio thread included) as a
// whole: a reader never sees half of one write and half of another. Readers take no lock and
// never wait for a writer; writers never wait either.
//
// Each write goes into the next of a few preallocated slots, stamped with a ticket; the newest
// finished ticket is published. A reader copies the published slot and keeps the copy only if
// the slot's stamp did not change meanwhile, which happens only when writers have gone round all
// slots during that one copy. Writers may run on different threads at once: the newest ticket
// wins, as the later of two overlapping writes would.
template <typename T, int slotCount = 8>
class PublishedValue
{
    static_assert(std::is_trivially_copyable_v<T>, "published values are copied as bytes");
    static_assert(slotCount >= 2);

public:
    explicit PublishedValue(const T& initial = T{}) noexcept { write(initial); }

    PublishedValue(const PublishedValue&) = delete;
    PublishedValue& operator=(const PublishedValue&) = delete;

    void write(const T& value) noexcept
    {
        const std::uint32_t ticket = nextTicket.fetch_add(1, std::memory_order_relaxed) + 1;
        Slot& slot = slots[ticket % slotCount];
        Words words{};
        std::memcpy(words.data(), &value, sizeof(T));

        slot.stamp.store(writingStamp(ticket), std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_release);
        for (size_t i = 0; i < wordCount; ++i)
            slot.words[i].store(words[i], std::memory_order_relaxed);
        slot.stamp.store(doneStamp(ticket), std::memory_order_release);

        // Publish unless a newer write already has.
        std::uint32_t current = published.load(std::memory_order_relaxed);
        while (isNewer(ticket, current)
               && !published.compare_exchange_weak(current, ticket, std::memory_order_release,
                                                   std::memory_order_relaxed))
        {
        }
    }

    T read() const noexcept
    {
        Words words{};
        for (;;)
        {
            const std::uint32_t ticket = published.load(std::memory_order_acquire);
            const Slot& slot = slots[ticket % slotCount];
            const std::uint32_t before = slot.stamp.load(std::memory_order_acquire);
            if (before != doneStamp(ticket))
                continue; // lapped by writers: the published ticket has moved on
            for (size_t i = 0; i < wordCount; ++i)
                words[i] = slot.words[i].load(std::memory_order_relaxed);
            std::atomic_thread_fence(std::memory_order_acquire);
            if (slot.stamp.load(std::memory_order_relaxed) == before)
                break;
        }
        T value;
        std::memcpy(static_cast<void*>(&value), words.data(), sizeof(T));
        return value;
    }

    // Rises with every published write: a reader can tell that something changed.
    std::uint32_t version() const noexcept { return published.load(std::memory_order_acquire); }

private:
    static constexpr size_t wordCount = (sizeof(T) + sizeof(std::uint32_t) - 1) / sizeof(std::uint32_t);
    using Words = std::array<std::uint32_t, wordCount>;

    struct Slot
    {
        std::atomic<std::uint32_t> stamp{0};
        std::array<std::atomic<std::uint32_t>, wordCount> words{};
    };

    static constexpr std::uint32_t writingStamp(std::uint32_t ticket) noexcept { return ticket * 2u + 1u; }
    static constexpr std::uint32_t doneStamp(std::uint32_t ticket) noexcept { return ticket * 2u + 2u; }
    // Tickets wrap after 2^32 writes; compare them as a sequence, not as numbers.
    static constexpr bool isNewer(std::uint32_t a, std::uint32_t b) noexcept
    {
        return static_cast<std::int32_t>(a - b) > 0;
    }

    std::array<Slot, slotCount> slots{};
    std::atomic<std::uint32_t> nextTicket{0};
    std::atomic<std::uint32_t> published{0};
};

} // namespace tarvix
