// The lanes' lock as the audio thread uses it: it must get the lock from a holder that lets go
// soon, and give up rather than wait on one that does not.
#include "motionrec/SpinLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace std::chrono_literals;

TEST(SpinLock, BoundedWaitGetsTheLockFromAShortHolderAndGivesUpOnAStuckOne)
{
    tarvix::SpinLock lock;
    std::atomic<bool> held{false};
    std::atomic<bool> release{false};
    std::thread holder(
        [&]
        {
            lock.lock();
            held = true;
            while (!release)
                std::this_thread::yield();
            lock.unlock();
        });
    while (!held)
        std::this_thread::yield();

    // The holder never lets go on its own: a bounded wait must come back without the lock.
    EXPECT_FALSE(lock.tryLockFor(1ms));
    EXPECT_FALSE(lock.tryLock());

    // Released while a bounded wait with ample patience is under way: that wait gets it.
    std::thread releaser(
        [&]
        {
            std::this_thread::sleep_for(2ms);
            release = true;
        });
    EXPECT_TRUE(lock.tryLockFor(10s));
    releaser.join();
    holder.join();
    EXPECT_FALSE(lock.tryLock()) << "the lock must still be ours";
    lock.unlock();
    EXPECT_TRUE(lock.tryLock());
    lock.unlock();
}
