/*
 * Checks the order registry's two lists, sent transactions and active orders, through fixed
 * scenarios and one long random run against plain vectors. Small builders make the records, and
 * two helpers copy out the keys so that one comparison covers contents and order. Class codes
 * serve as labels: where records share an id, their codes differ and show which one a search or
 * removal took. The tests hold an ExclusiveLock around the plain list calls; the lock is
 * reentrant, so calls that take it themselves also work under it. The last test covers the lock
 * itself, with a second thread competing for it.
 */
#include "strellix/tracking/order_registry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace strellix {
namespace {

SentTransaction Sent(uint32_t transId, int32_t kind, const char* classCode = "") {
    SentTransaction record;
    record.transId = transId;
    record.kind = kind;
    SetClassCode(record.classCode, classCode);
    return record;
}

ActiveOrder Active(uint32_t transId, uint64_t orderNum, const char* classCode = "") {
    ActiveOrder record;
    record.transId = transId;
    record.orderNum = orderNum;
    SetClassCode(record.classCode, classCode);
    return record;
}

// Copies the ids out in list order with repeats kept, so one comparison checks both which records
// are left and how they are ordered.
std::vector<uint32_t> SentIds(const OrderRegistry& registry) {
    std::vector<uint32_t> ids;
    for (const SentTransaction& r : registry.SentRecords()) ids.push_back(r.transId);
    return ids;
}

std::vector<uint64_t> OrderNums(const OrderRegistry& registry) {
    std::vector<uint64_t> nums;
    for (const ActiveOrder& r : registry.ActiveRecords()) nums.push_back(r.orderNum);
    return nums;
}

TEST(SetClassCodeTest, CutsAtTwelveCharactersAndClearsTheRest) {
    char code[16];
    // Filling with 'x' leaves no terminator in the array, so the string comparison below holds
    // only if SetClassCode writes one itself.
    std::memset(code, 'x', sizeof code);
    SetClassCode(code, "ABCDEFGHIJKLMNOP");
    EXPECT_STREQ(code, "ABCDEFGHIJKL");
    SetClassCode(code, "TQBR");
    EXPECT_STREQ(code, "TQBR");
    // The shorter second code must also wipe what the first one left: positions 4 to 15 once held
    // "EFGHIJKL" and must now be zero.
    for (size_t i = 4; i < sizeof code; ++i) EXPECT_EQ(code[i], '\0');
}

TEST(OrderRegistryTest, FreshRecordsCarryAllBitsSetIds) {
    EXPECT_EQ(SentTransaction().transId, 0xFFFFFFFFu);
    EXPECT_EQ(SentTransaction().kind, 0);
    EXPECT_EQ(ActiveOrder().transId, 0xFFFFFFFFu);
    EXPECT_EQ(ActiveOrder().orderNum, 0u);
}

TEST(OrderRegistryTest, SearchesTakeTheFirstMatchAndKeepInsertionOrder) {
    OrderRegistry registry;
    ExclusiveLock lock(registry);
    registry.AddSent(Sent(7, NewOrder, "OLD"));
    registry.AddSent(Sent(8, NewOrder, "B"));
    registry.AddSent(Sent(7, NewOrder, "NEW"));  // a retried id: two records with 7
    registry.AddSent(Sent(9, KillOrder));

    // The position tests false when nothing matched and otherwise gives access to the stored
    // record. With two records under id 7, the one added first must be found.
    OrderRegistry::SentPosition found = registry.FindSent(7);
    ASSERT_TRUE(found);
    EXPECT_STREQ(found->classCode, "OLD");
    registry.EraseSent(found);
    // Erasing the first 7 from 7, 8, 7, 9 leaves 8, 7, 9. The second 7 keeps its place behind 8,
    // and the next search must now reach it.
    EXPECT_EQ(SentIds(registry), (std::vector<uint32_t>{8, 7, 9}));
    ASSERT_TRUE(registry.FindSent(7));
    EXPECT_STREQ(registry.FindSent(7)->classCode, "NEW");

    EXPECT_FALSE(registry.FindSent(100));
    EXPECT_FALSE(registry.EraseSentById(100));
    EXPECT_TRUE(registry.EraseSentById(9));
    EXPECT_EQ(SentIds(registry), (std::vector<uint32_t>{8, 7}));
    EXPECT_EQ(registry.SentCount(), 2u);
}

// This is the opposite choice to EraseSentById, which takes the oldest match. From FIRST, 6,
// SECOND the first withdrawal must take SECOND, the next one FIRST, and a third finds no 5 and
// returns false.
TEST(OrderRegistryTest, WithdrawRemovesTheNewestRecordOfAnId) {
    OrderRegistry registry;
    ExclusiveLock lock(registry);
    registry.AddSent(Sent(5, NewOrder, "FIRST"));
    registry.AddSent(Sent(6, NewOrder));
    registry.AddSent(Sent(5, NewOrder, "SECOND"));
    EXPECT_TRUE(registry.WithdrawSent(5));
    ASSERT_EQ(registry.SentCount(), 2u);
    EXPECT_STREQ(registry.FindSent(5)->classCode, "FIRST");
    EXPECT_TRUE(registry.WithdrawSent(5));
    EXPECT_FALSE(registry.WithdrawSent(5));
    EXPECT_EQ(SentIds(registry), (std::vector<uint32_t>{6}));
}

TEST(OrderRegistryTest, ActiveOrdersLeaveOldestFirstOrByNumber) {
    OrderRegistry registry;
    ExclusiveLock lock(registry);
    ActiveOrder out = Active(0xFFFFFFFFu, 0);
    EXPECT_FALSE(registry.PopOldestActive(out));
    EXPECT_EQ(out.transId, 0xFFFFFFFFu);  // untouched

    // Numbers above 2^32 must not be cut to 32 bits.
    registry.AddActive(Active(1, 5000000001ull, "A"));
    registry.AddActive(Active(2, 5000000002ull, "B"));
    registry.AddActive(Active(3, 705032705ull, "C"));  // 5000000001 cut to 32 bits
    registry.AddActive(Active(4, 5000000001ull, "D"));
    // Two records share this number, A and D. Only A, the older, may go; C must stay although its
    // number equals the low 32 bits of the one searched for.
    EXPECT_TRUE(registry.EraseActiveByOrderNum(5000000001ull));
    EXPECT_EQ(OrderNums(registry),
              (std::vector<uint64_t>{5000000002ull, 705032705ull, 5000000001ull}));
    EXPECT_FALSE(registry.EraseActiveByOrderNum(42));

    // The erased record was at the front, so the oldest is now B. Popping must follow the order of
    // adding, not the order numbers, which would put C first.
    ASSERT_TRUE(registry.PopOldestActive(out));
    EXPECT_EQ(out.transId, 2u);
    EXPECT_STREQ(out.classCode, "B");
    ASSERT_TRUE(registry.PopOldestActive(out));
    EXPECT_EQ(out.transId, 3u);
    ASSERT_TRUE(registry.PopOldestActive(out));
    EXPECT_EQ(out.transId, 4u);
    EXPECT_EQ(registry.ActiveCount(), 0u);
}

TEST(OrderRegistryTest, CountsAndClear) {
    OrderRegistry registry;
    {
        ExclusiveLock lock(registry);
        EXPECT_TRUE(registry.IsEmpty());
        registry.AddSent(Sent(1, NewOrder));
        EXPECT_FALSE(registry.IsEmpty());
        registry.AddActive(Active(2, 20));
        registry.AddActive(Active(3, 30));
        // The total spans both lists: one sent transaction and two active orders.
        EXPECT_EQ(registry.TotalCount(), 3u);
    }
    // The block above has released its lock, so these two calls run without the caller holding it.
    EXPECT_EQ(registry.ActiveCountLocked(), 2u);
    EXPECT_EQ(registry.TotalCountLocked(), 3u);
    registry.Clear();
    ExclusiveLock lock(registry);
    EXPECT_TRUE(registry.IsEmpty());
    // The lists work as before after a clear.
    registry.AddSent(Sent(1, NewOrder));
    EXPECT_TRUE(registry.EraseSentById(1));
}

// The index must follow every removal: compare against a plain list through long mixes of
// operations, with many repeated keys, and with many distinct keys that make the index grow,
// wrap around and empty again.
TEST(OrderRegistryTest, IndexAgreesWithALinearListThroughRandomMixes) {
    // The phases share one registry, so the second starts with what the first left, and the third
    // drains what the second built up. With 40 keys repeats are constant; with 1000000 they are
    // rare and the number of distinct keys grows.
    struct Phase {
        uint32_t keyRange;
        int steps;
        uint32_t addPercent;  // share of appends among the operations
    };
    const Phase phases[] = {{40, 20000, 50}, {1000000, 6000, 80}, {1000000, 8000, 15}};
    OrderRegistry registry;
    ExclusiveLock lock(registry);
    // The models are plain vectors searched from one end: slow, but simple enough to serve as the
    // reference for what the registry must hold.
    std::vector<SentTransaction> sentModel;
    std::vector<ActiveOrder> activeModel;
    // The fixed seed makes a run repeatable, so a failure comes back at the same step.
    uint32_t seed = 12345;
    auto draw = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        // Scales the 32-bit seed to 0..n-1 through its high bits, because the low bits of such a
        // generator repeat after short cycles. For example, seed 0x80000000 with n = 100 gives 50.
        // The product needs 64 bits.
        return static_cast<uint32_t>((static_cast<uint64_t>(seed) * n) >> 32);
    };
    int step = 0;
    for (const Phase& phase : phases) {
        SCOPED_TRACE(phase.keyRange);
        for (int k = 0; k < phase.steps; ++k, ++step) {
            const bool add = draw(100) < phase.addPercent;
            const bool onSent = draw(2) == 0;
            // Removals mostly name a key that is present.
            uint32_t id = draw(phase.keyRange);
            uint64_t num = 1000 + draw(phase.keyRange);
            // Three removals in four take their key from a random stored record; the rest keep the
            // random key, which may be absent, so failed removals are tested too. The empty check
            // must come first, since there is no valid index into an empty model.
            if (!add && !sentModel.empty() && draw(4) != 0) {
                id = sentModel[draw(static_cast<uint32_t>(sentModel.size()))].transId;
            }
            if (!add && !activeModel.empty() && draw(4) != 0) {
                num = activeModel[draw(static_cast<uint32_t>(activeModel.size()))].orderNum;
            }
            // The step number is a unique label that tells records with equal keys apart. The
            // highest is 33999, well within the twelve characters a class code keeps.
            const std::string code = std::to_string(step);
            if (add && onSent) {
                SentTransaction r = Sent(id, NewOrder, code.c_str());
                registry.AddSent(r);
                sentModel.push_back(r);
            } else if (add) {
                ActiveOrder r = Active(id, num, code.c_str());
                registry.AddActive(r);
                activeModel.push_back(r);
            } else if (onSent && draw(2) == 0) {
                bool expected = false;
                for (auto it = sentModel.begin(); it != sentModel.end(); ++it) {
                    if (it->transId == id) {
                        sentModel.erase(it);
                        expected = true;
                        break;
                    }
                }
                ASSERT_EQ(registry.EraseSentById(id), expected);
            } else if (onSent) {
                bool expected = false;
                for (auto it = sentModel.rbegin(); it != sentModel.rend(); ++it) {
                    if (it->transId == id) {
                        // A reverse iterator's base() points one element past the one it refers
                        // to, so it is advanced once before the conversion. For the last element,
                        // std::next(it).base() is end() - 1, which is the element to erase.
                        sentModel.erase(std::next(it).base());
                        expected = true;
                        break;
                    }
                }
                ASSERT_EQ(registry.WithdrawSent(id), expected);
            } else if (draw(2) == 0) {
                bool expected = false;
                for (auto it = activeModel.begin(); it != activeModel.end(); ++it) {
                    if (it->orderNum == num) {
                        activeModel.erase(it);
                        expected = true;
                        break;
                    }
                }
                ASSERT_EQ(registry.EraseActiveByOrderNum(num), expected);
            } else {
                ActiveOrder out;
                // The expected result is read before the model changes, and the popped label must
                // match the model's front before that is erased as well.
                ASSERT_EQ(registry.PopOldestActive(out), !activeModel.empty());
                if (!activeModel.empty()) {
                    EXPECT_STREQ(out.classCode, activeModel.front().classCode);
                    activeModel.erase(activeModel.begin());
                }
            }
            // The lookup runs after each step with the id just used, so when one of several equal
            // ids was removed, the next oldest must turn up at once.
            OrderRegistry::SentPosition found = registry.FindSent(id);
            const SentTransaction* expected = nullptr;
            for (const SentTransaction& r : sentModel) {
                if (r.transId == id) {
                    expected = &r;
                    break;
                }
            }
            ASSERT_EQ(static_cast<bool>(found), expected != nullptr);
            if (found) {
                ASSERT_STREQ(found->classCode, expected->classCode);
            }
        }
        // Labels are compared position by position, which catches a wrong order as well as a lost
        // or extra record.
        std::vector<SentTransaction> sent = registry.SentRecords();
        ASSERT_EQ(sent.size(), sentModel.size());
        for (size_t i = 0; i < sent.size(); ++i) {
            EXPECT_STREQ(sent[i].classCode, sentModel[i].classCode);
        }
        std::vector<ActiveOrder> active = registry.ActiveRecords();
        ASSERT_EQ(active.size(), activeModel.size());
        for (size_t i = 0; i < active.size(); ++i) {
            EXPECT_STREQ(active[i].classCode, activeModel[i].classCode);
        }
        // Every remaining key is still found.
        for (const ActiveOrder& r : activeModel) {
            // Each round erases the first record with this number and appends it again. Going
            // through the model in order, that record is the registry's front, so a full turn
            // brings back the starting order.
            ASSERT_TRUE(registry.EraseActiveByOrderNum(r.orderNum));
            registry.AddActive(r);
        }
        activeModel.clear();
        for (ActiveOrder& r : registry.ActiveRecords()) activeModel.push_back(r);
    }
}

TEST(CSTest, IsReentrantForItsHolder) {
    OrderRegistry registry;
    registry.Lock();
    EXPECT_TRUE(registry.HeldByCurrentThread());
    registry.Lock();
    // The lock is now two deep. This call takes and releases a third level, so the single Unlock
    // below still leaves one level with this thread.
    EXPECT_EQ(registry.ActiveCountLocked(), 0u);  // locks a third time
    registry.Unlock();
    EXPECT_TRUE(registry.HeldByCurrentThread());

    // Another thread waits until the last Unlock.
    std::atomic<bool> taken{false};
    std::thread other([&] {
        ExclusiveLock lock(registry);
        taken = true;
    });
    // Gives the other thread time to reach the lock, so that one released too early would show.
    // The check does not need that time to pass: the flag cannot be set while this thread holds
    // the lock.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(taken.load());
    registry.Unlock();
    // The join must follow the last Unlock; before it, both threads would wait for each other
    // forever.
    other.join();
    EXPECT_TRUE(taken.load());
    EXPECT_FALSE(registry.HeldByCurrentThread());
}

}  // namespace
}  // namespace strellix
