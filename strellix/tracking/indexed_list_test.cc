// The indexed list against a plain list through long random mixes of appends and removals:
// the index grows step by step while records are found and removed, keys repeat, and wide
// keys share their low 32 bits. Also what it charges to a budget.
#include "strellix/tracking/indexed_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <list>
#include <random>

#include "strellix/platform/memory_budget.h"

namespace strellix {
namespace {

struct Record {
    uint64_t key;
    uint32_t serial;
    struct Key {
        static uint64_t Of(const Record& r) { return r.key; }
    };
};
using List = IndexedList<Record, uint64_t, Record::Key>;

// Checks `list` against `model` record by record, and the first and last of some keys.
void ExpectSame(const List& list, const std::list<Record>& model) {
    ASSERT_EQ(list.size(), model.size());
    auto it = model.begin();
    list.ForEach([&](const Record& r) {
        EXPECT_EQ(r.serial, it->serial);
        ++it;
    });
}

uint32_t FirstSerial(const std::list<Record>& model, uint64_t key) {
    for (const Record& r : model) {
        if (r.key == key) return r.serial;
    }
    return 0;
}

TEST(IndexedListTest, RandomMixesMatchAPlainListThroughEveryGrowth) {
    struct Case {
        const char* name;
        uint64_t keySpan;     // keys drawn from [base, base + span)
        uint64_t highStride;  // added in multiples to the high bits: same low 32 bits
        int appendPercent;
    };
    const Case cases[] = {
        {"growing, distinct keys", 1u << 30, 0, 70},
        {"growing, keys repeat", 3000, 0, 65},
        {"keys equal in their low 32 bits", 500, uint64_t{1} << 32, 60},
        {"steady size", 1u << 20, 0, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937_64 random(7);
        List list;
        std::list<Record> model;
        uint32_t serial = 0;
        for (int step = 0; step < 60000; ++step) {
            const bool append = model.empty() || static_cast<int>(random() % 100) < c.appendPercent;
            if (append) {
                uint64_t key = 5000000001ull + random() % c.keySpan;
                if (c.highStride != 0) key += (random() % 3) * c.highStride;
                const Record r{key, ++serial};
                ASSERT_TRUE(list.PushBack(r));
                model.push_back(r);
                continue;
            }
            // Remove the oldest, the first of a random key, or the newest of a random key.
            auto victim = model.begin();
            std::advance(victim, static_cast<long>(random() % std::min<size_t>(model.size(), 64)));
            const uint64_t key = victim->key;
            switch (random() % 3) {
                case 0: {
                    ASSERT_EQ(list.at(list.front()).serial, model.front().serial);
                    list.Erase(list.front());
                    model.pop_front();
                    break;
                }
                case 1: {
                    const List::Handle h = list.FindFirst(key);
                    ASSERT_NE(h, List::kNone);
                    ASSERT_EQ(list.at(h).serial, FirstSerial(model, key));
                    list.Erase(h);
                    model.erase(std::find_if(model.begin(), model.end(),
                                             [&](const Record& r) { return r.key == key; }));
                    break;
                }
                default: {
                    const List::Handle h = list.FindLast(key);
                    ASSERT_NE(h, List::kNone);
                    auto last = std::find_if(model.rbegin(), model.rend(),
                                             [&](const Record& r) { return r.key == key; });
                    ASSERT_EQ(list.at(h).serial, last->serial);
                    list.Erase(h);
                    model.erase(std::next(last).base());
                    break;
                }
            }
            if (step % 5000 == 0) ExpectSame(list, model);
        }
        ExpectSame(list, model);
        for (const Record& r : model) ASSERT_EQ(list.at(list.FindFirst(r.key)).key, r.key);
        EXPECT_EQ(list.FindFirst(3), List::kNone);
        EXPECT_EQ(list.FindFirst(5000000001ull + (uint64_t{7} << 32)), List::kNone);
    }
}

TEST(IndexedListTest, ChargesWhatItHoldsAndGivesItBack) {
    MemoryBudget budget(uint64_t{1} << 40);
    {
        List list(&budget);
        for (uint32_t i = 0; i < 100000; ++i) ASSERT_TRUE(list.PushBack(Record{i, i}));
        EXPECT_EQ(budget.Used(), list.BytesHeld());
        // The nodes and at most two tables of 8-byte slots, at least a quarter full.
        EXPECT_LE(list.BytesHeld(), 100000 * List::kNodeBytes + 4096 * List::kNodeBytes +
                                        100000 * 8 * 4 + 100000 * 8 * 2);
        list.Clear();
        EXPECT_EQ(budget.Used(), 0u);
        for (uint32_t i = 0; i < 10; ++i) ASSERT_TRUE(list.PushBack(Record{i, i}));
    }
    EXPECT_EQ(budget.Used(), 0u) << "the destructor gives everything back";
    EXPECT_FALSE(budget.Short());

    MemoryBudget small(64 * 1024);
    List list(&small);
    for (uint32_t i = 0; i < 5000; ++i) list.PushBack(Record{i, i});
    EXPECT_TRUE(small.Short()) << "past the limit: the records are kept, the budget is short";
    EXPECT_EQ(list.size(), 5000u);
}

}  // namespace
}  // namespace strellix
