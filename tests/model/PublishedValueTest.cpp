#include "model/FreqShiftNormMap.h"
#include "model/PublishedValue.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <thread>
#include <vector>

using namespace tarvix;

namespace
{
// Every field carries the same number, so a reader can tell a value mixed from two writes.
struct Stamped
{
    std::array<float, 9> field{};
    bool operator==(const Stamped& o) const { return field == o.field; }
};

Stamped stamped(int n)
{
    Stamped s;
    s.field.fill(static_cast<float>(n));
    return s;
}

bool whole(const Stamped& s)
{
    for (const float f : s.field)
        if (f != s.field[0])
            return false;
    return true;
}
} // namespace

TEST(PublishedValue, ReadsTheLatestWriteWhole)
{
    PublishedValue<Stamped, 4> value(stamped(7));
    EXPECT_EQ(value.read(), stamped(7));
    const auto before = value.version();
    for (int i = 1; i <= 10; ++i) // more writes than slots
        value.write(stamped(i));
    EXPECT_EQ(value.read(), stamped(10));
    EXPECT_NE(value.version(), before);
}

TEST(PublishedValue, ConcurrentReadersNeverSeeAMixAndNeverGoBack)
{
    // Two writers (the message thread and MotionRec playback on the audio thread) and two
    // readers; few slots, so writers lap readers often.
    PublishedValue<Stamped, 2> value(stamped(0));
    constexpr int writes = 200000;
    std::atomic<int> mixed{0};
    std::atomic<bool> writing{true};
    std::vector<std::thread> readers;
    for (int r = 0; r < 2; ++r)
        readers.emplace_back(
            [&]
            {
                while (writing.load())
                    if (!whole(value.read()))
                        mixed.fetch_add(1);
            });
    std::thread odd([&] { for (int i = 1; i < writes; i += 2) value.write(stamped(i)); });
    std::thread even([&] { for (int i = 2; i < writes; i += 2) value.write(stamped(i)); });
    odd.join();
    even.join();
    writing = false;
    for (auto& t : readers)
        t.join();
    EXPECT_EQ(mixed.load(), 0);
    EXPECT_TRUE(whole(value.read()));

    // A single writer's values arrive in order.
    PublishedValue<Stamped, 3> ordered(stamped(0));
    std::atomic<int> wentBack{0};
    std::atomic<bool> done{false};
    std::thread reader(
        [&]
        {
            float last = 0.0f;
            while (!done.load())
            {
                const float now = ordered.read().field[0];
                if (now < last)
                    wentBack.fetch_add(1);
                last = now;
            }
        });
    for (int i = 1; i < writes; ++i)
        ordered.write(stamped(i));
    done = true;
    reader.join();
    EXPECT_EQ(wentBack.load(), 0);
}

TEST(KnobMapping, SharedMapIsNeverReadHalfUpdated)
{
    // A reader converting while the message thread switches between two mappings must use one of
    // them, never the range of one with the mode of the other.
    const KnobMapSettings a{true, -300.0f, 1200.0f, 0.5f, -0.5f, 250.0f, 250.0f};
    const KnobMapSettings b{false, -20.0f, 20.0f, 0.0f, 0.0f, 40.0f, 3000.0f};
    FreqShiftNormMap shared;
    shared.store(a);
    std::atomic<bool> done{false};
    std::atomic<int> foreign{0};
    std::thread reader(
        [&]
        {
            while (!done.load())
            {
                const auto seen = shared.load();
                if (seen != a && seen != b)
                    foreign.fetch_add(1);
            }
        });
    for (int i = 0; i < 100000; ++i)
        shared.store(i % 2 == 0 ? b : a);
    done = true;
    reader.join();
    EXPECT_EQ(foreign.load(), 0);
}
