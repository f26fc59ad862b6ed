// The simulated terminal's book of live orders, by order number.
//
// The terminal numbers its orders itself, one after another, so the book is a table indexed
// by the number: pages of kPageOrders orders, each allocated when its first number is handed
// out and freed when its last live order leaves and no later number can land in it. Nothing
// ever moves or rehashes, so adding an order costs the same with 1,000 or 10,000,000 live
// ones, and an order costs 40 bytes: its transaction, its instrument as a number in a table
// of the instruments seen, its price, quantity and side, and when its latest output is due.
// Numbers of orders that left stay in their page until the whole page is gone: orders leave
// mostly oldest first (kills take the oldest), so pages empty as a whole.
//
// Thread safety: none; the terminal guards it with its book lock.
#ifndef TALVOLINK_ORDER_BOOK_H_
#define TALVOLINK_ORDER_BOOK_H_

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace talvolink {

class OrderBook {
public:
    using Clock = std::chrono::steady_clock;

    struct Order {
        std::uint32_t transId = 0;
        std::uint32_t instrument = 0;  // from Instrument()
        double price = 0;
        double quantity = 0;
        Clock::time_point lastDue;  // events of one order are delivered in order
        bool isSell = false;
        bool live = false;
    };

    static constexpr std::uint32_t kPageOrders = 4096;

    // The first order gets `firstNumber`, each later one the next number.
    explicit OrderBook(std::uint64_t firstNumber);

    // The number of the instrument `classCode` + `securityCode`, added when new.
    std::uint32_t Instrument(std::string_view classCode, std::string_view securityCode);
    const std::string& ClassCode(std::uint32_t instrument) const;
    const std::string& SecurityCode(std::uint32_t instrument) const;

    // Files `order` as live under the next number and returns the number.
    std::uint64_t Add(const Order& order);
    // The live order `number`; null when there is none.
    Order* Find(std::uint64_t number);
    // Removes the live order `number` (from Find).
    void Erase(std::uint64_t number);

    std::size_t Size() const { return size_; }
    // Calls visit(number, order) for every live order, by number.
    template <typename Visit>
    void ForEach(Visit visit) const {
        for (std::size_t p = 0; p < pages_.size(); ++p) {
            if (!pages_[p]) continue;
            for (std::uint32_t i = 0; i < kPageOrders; ++i) {
                const Order& order = pages_[p]->orders[i];
                if (order.live) visit(firstNumber_ + p * kPageOrders + i, order);
            }
        }
    }
    // Memory of the pages in use.
    std::size_t BytesHeld() const { return pagesInUse_ * sizeof(Page); }

private:
    struct Page {
        Order orders[kPageOrders];
        std::uint32_t live = 0;
    };

    std::uint64_t firstNumber_;
    std::uint64_t next_;  // the number the next order gets
    std::vector<std::unique_ptr<Page>> pages_;
    std::size_t pagesInUse_ = 0;
    std::size_t size_ = 0;
    struct Codes {
        std::string classCode;
        std::string securityCode;
    };
    std::vector<Codes> instruments_;
    std::map<std::string, std::uint32_t, std::less<>> instrumentNumbers_;  // "class\nsecurity"
};

}  // namespace talvolink

#endif  // TALVOLINK_ORDER_BOOK_H_
