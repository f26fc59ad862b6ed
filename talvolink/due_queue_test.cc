/*
 * Checks the queue's order from outside, through push, pop, size and front time only. One test
 * pins a small hand-made sequence in which equal due times are split between ring and heap; the
 * other runs random pushes and timed pops beside a sorted reference list and compares the two
 * sequences of items taken.
 */
#include "talvolink/due_queue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace talvolink {
namespace {

using Queue = DueQueue<std::string, int>;

std::vector<std::string> Drain(Queue& queue) {
    std::vector<std::string> out;
    while (!queue.Empty()) out.push_back(queue.Pop());
    return out;
}

// a5 waits in the ring and c5 in the heap, both due at 5, so only their sequence numbers (0 and 2)
// put a5 first.
TEST(DueQueue, TakesByDueTimeThenByArrival) {
    Queue queue;
    queue.Push(5, "a5");
    queue.Push(7, "b7");
    queue.Push(5, "c5");  // earlier than the newest: off the ring
    queue.Push(7, "d7");
    queue.Push(1, "e1");
    queue.Push(9, "f9");
    queue.Push(1, "g1");
    EXPECT_EQ(queue.Size(), 7u);
    EXPECT_EQ(queue.FrontDue(), 1);
    EXPECT_EQ(Drain(queue), (std::vector<std::string>{"e1", "g1", "a5", "c5", "b7", "d7", "f9"}));
    EXPECT_TRUE(queue.Empty());
}

// Against a stable sort of the same items, with pops interleaved with pushes, across ring
// growth and slot reuse.
TEST(DueQueue, AgreesWithAStableSortUnderMixedLoads) {
    std::mt19937 random(7);
    // Jitter 0 gives due times that never fall, so the ring takes every key. With 3, a round's
    // items can fall due after the next round's, as the clock moves by 2. With 1000, many go to
    // the heap and wait for many rounds.
    for (const int jitter : {0, 3, 1000}) {
        Queue queue;
        std::vector<std::tuple<int, int, std::string>> reference;  // due, arrival, item
        int clock = 0;
        int arrival = 0;
        std::vector<std::string> taken;
        std::vector<std::string> expected;
        for (int round = 0; round < 200; ++round) {
            const int pushes = static_cast<int>(random() % 300);
            for (int i = 0; i < pushes; ++i) {
                const int due = clock + static_cast<int>(random() % (jitter + 1));
                const std::string item = std::to_string(arrival) + "@" + std::to_string(due);
                queue.Push(due, item);
                reference.emplace_back(due, arrival++, item);
            }
            clock += 2;
            // Arrival numbers are unique, so comparing due time and then arrival gives the order
            // of a stable sort by due time.
            std::sort(reference.begin(), reference.end());
            size_t due = 0;
            while (due < reference.size() && std::get<0>(reference[due]) <= clock) ++due;
            for (size_t i = 0; i < due; ++i) expected.push_back(std::get<2>(reference[i]));
            reference.erase(reference.begin(), reference.begin() + static_cast<long>(due));
            while (!queue.Empty() && queue.FrontDue() <= clock) taken.push_back(queue.Pop());
            // A size mismatch stops the test in the round where it arises, before later rounds
            // blur the cause.
            ASSERT_EQ(queue.Size(), reference.size()) << "jitter " << jitter;
        }
        std::sort(reference.begin(), reference.end());
        for (const auto& entry : reference) expected.push_back(std::get<2>(entry));
        for (std::string& item : Drain(queue)) taken.push_back(std::move(item));
        EXPECT_EQ(taken, expected) << "jitter " << jitter;
    }
}

}  // namespace
}  // namespace talvolink
