/*
 * Checks the single-producer single-consumer queue: a 4-slot queue returns items in push order and
 * refuses a fifth push until one is popped, and two threads pass 200000 items through 8 slots
 * without reordering.
 */
#include "model/SpscQueue.h"

#include <gtest/gtest.h>

#include <thread>

using tarvix::SpscQueue;

TEST(SpscQueue, KeepsOrderAndRefusesWhenFull)
{
    SpscQueue<int, 4> queue;
    EXPECT_FALSE(queue.pop().has_value());
    for (int i = 1; i <= 4; ++i)
        EXPECT_TRUE(queue.push(i));
    EXPECT_FALSE(queue.push(5)) << "full";
    EXPECT_EQ(queue.pop(), 1);
    EXPECT_TRUE(queue.push(5));
    for (int i = 2; i <= 5; ++i)
        EXPECT_EQ(queue.pop(), i);
    EXPECT_FALSE(queue.pop().has_value());
}

TEST(SpscQueue, HandsEveryItemOverInOrderBetweenThreads)
{
    SpscQueue<int, 8> queue;
    constexpr int count = 200000;
    std::thread producer(
        [&]
        {
            // Retries while the queue is full; i advances only when a push succeeds, so no value
            // is skipped.
            for (int i = 0; i < count;)
                if (queue.push(i))
                    ++i;
        });
    int expected = 0;
    int outOfOrder = 0;
    while (expected < count)
        if (const auto item = queue.pop())
            outOfOrder += *item != expected++;
    producer.join();
    EXPECT_EQ(outOfOrder, 0);
}
