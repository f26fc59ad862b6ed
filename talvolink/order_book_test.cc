// The terminal's book of live orders: numbers, lookups, the instruments, and pages given back.
#include "talvolink/order_book.h"

#include <gtest/gtest.h>

#include <vector>

namespace talvolink {
namespace {

// Does not fit in 32 bits (the largest such value is 4294967295), so a book that cut its numbers
// to 32 bits would fail the comparisons below.
constexpr std::uint64_t kFirst = 5000000001ull;

// Price and quantity are the same for each order because no test here checks them; transId is what
// tells the orders apart.
OrderBook::Order OrderOf(std::uint32_t transId, std::uint32_t instrument) {
    OrderBook::Order order;
    order.transId = transId;
    order.instrument = instrument;
    order.price = 250.5;
    order.quantity = 3;
    return order;
}

TEST(OrderBookTest, NumbersOrdersInTurnAndFindsOnlyLiveOnes) {
    OrderBook book(kFirst);
    const std::uint32_t sber = book.Instrument("TQBR", "SBER");
    const std::uint32_t futures = book.Instrument("SPBFUT", "RIZ5");
    EXPECT_EQ(book.Instrument("TQBR", "SBER"), sber);
    EXPECT_NE(sber, futures);
    EXPECT_EQ(book.ClassCode(futures), "SPBFUT");
    EXPECT_EQ(book.SecurityCode(sber), "SBER");

    EXPECT_EQ(book.Add(OrderOf(10, sber)), kFirst);
    EXPECT_EQ(book.Add(OrderOf(11, futures)), kFirst + 1);
    EXPECT_EQ(book.Add(OrderOf(12, sber)), kFirst + 2);
    ASSERT_NE(book.Find(kFirst + 1), nullptr);
    EXPECT_EQ(book.Find(kFirst + 1)->transId, 11u);
    // The three adds took kFirst to kFirst + 2, so these probes sit just outside both ends of that
    // range and at the two extremes of the type.
    for (const std::uint64_t missing :
         {std::uint64_t{0}, kFirst - 1, kFirst + 3, ~std::uint64_t{0}}) {
        EXPECT_EQ(book.Find(missing), nullptr) << missing;
    }

    book.Erase(kFirst + 1);
    EXPECT_EQ(book.Find(kFirst + 1), nullptr);
    EXPECT_EQ(book.Size(), 2u);
    std::vector<std::uint32_t> visited;
    book.ForEach([&](std::uint64_t number, const OrderBook::Order& order) {
        // Transaction ids were handed out from 10 in step with the numbers: kFirst + 2 must come
        // with id 12, since 2 == 12 - 10.
        EXPECT_EQ(number - kFirst, order.transId - 10u);
        visited.push_back(order.transId);
    });
    // Comparing whole vectors also checks the order of the visit, oldest first, and that the
    // erased order 11 is skipped.
    EXPECT_EQ(visited, (std::vector<std::uint32_t>{10, 12}));
}

TEST(OrderBookTest, GivesBackAPageOnceItsLastOrderLeft) {
    OrderBook book(kFirst);
    constexpr std::uint32_t kPage = OrderBook::kPageOrders;
    for (std::uint32_t i = 0; i < 2 * kPage + 1; ++i) book.Add(OrderOf(i, 0));
    const std::size_t threePages = book.BytesHeld();
    // Oldest first, as kills take them: the first page goes when its last order leaves.
    for (std::uint32_t i = 0; i < kPage - 1; ++i) book.Erase(kFirst + i);
    EXPECT_EQ(book.BytesHeld(), threePages);
    book.Erase(kFirst + kPage - 1);
    // With pages of p bytes, threePages is 3p and 2p is expected. The equality needs BytesHeld to
    // count pages alone, as a fixed extra would not shrink with them.
    EXPECT_EQ(book.BytesHeld(), threePages / 3 * 2);
    EXPECT_EQ(book.Find(kFirst), nullptr);
    EXPECT_NE(book.Find(kFirst + kPage), nullptr);

    // The page still taking new numbers stays while empty, and numbering goes on in it.
    book.Erase(kFirst + 2 * kPage);
    EXPECT_EQ(book.BytesHeld(), threePages / 3 * 2);
    // The erased number kFirst + 2 * kPage is not handed out again.
    EXPECT_EQ(book.Add(OrderOf(7, 0)), kFirst + 2 * kPage + 1);
    EXPECT_EQ(book.Size(), kPage + 1);
}

}  // namespace
}  // namespace talvolink
