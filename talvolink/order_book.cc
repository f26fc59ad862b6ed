/*
 * Stores orders in fixed-size pages addressed by order number, and instrument codes in a table
 * addressed by a small number. Adding hands out consecutive numbers and opens pages as they are
 * reached; finding and erasing repeat the same division to reach the slot. Erasing also gives back
 * a page once it is both empty and fully handed out.
 */
#include "talvolink/order_book.h"

namespace talvolink {

OrderBook::OrderBook(std::uint64_t firstNumber) : firstNumber_(firstNumber), next_(firstNumber) {}

std::uint32_t OrderBook::Instrument(std::string_view classCode, std::string_view securityCode) {
    std::string key;
    key.reserve(classCode.size() + securityCode.size() + 1);
    // The line break keeps pairs apart that would otherwise join alike, such as "AB" with "C" and
    // "A" with "BC".
    key.append(classCode).append(1, '\n').append(securityCode);
    const auto found = instrumentNumbers_.find(key);
    if (found != instrumentNumbers_.end()) return found->second;
    const auto number = static_cast<std::uint32_t>(instruments_.size());
    instruments_.push_back(Codes{std::string(classCode), std::string(securityCode)});
    instrumentNumbers_.emplace(std::move(key), number);
    return number;
}

// The reference holds until Instrument adds a new pair, which may move the stored strings.
const std::string& OrderBook::ClassCode(std::uint32_t instrument) const {
    return instruments_[instrument].classCode;
}

const std::string& OrderBook::SecurityCode(std::uint32_t instrument) const {
    return instruments_[instrument].securityCode;
}

std::uint64_t OrderBook::Add(const Order& order) {
    const std::uint64_t number = next_++;
    const std::uint64_t index = number - firstNumber_;
    const std::size_t p = static_cast<std::size_t>(index / kPageOrders);
    // Numbers have no gaps, so p is at most one past the last page. The 4097th order has index
    // 4096 and opens page 1 at slot 0.
    if (p == pages_.size()) pages_.emplace_back();
    if (!pages_[p]) {
        pages_[p] = std::make_unique<Page>();
        ++pagesInUse_;
    }
    Page& page = *pages_[p];
    Order& slot = page.orders[index % kPageOrders];
    slot = order;
    slot.live = true;
    ++page.live;
    ++size_;
    return number;
}

OrderBook::Order* OrderBook::Find(std::uint64_t number) {
    // Checked before the subtraction, which would wrap around for a smaller number.
    if (number < firstNumber_ || number >= next_) return nullptr;
    const std::uint64_t index = number - firstNumber_;
    const std::unique_ptr<Page>& page = pages_[static_cast<std::size_t>(index / kPageOrders)];
    if (!page) return nullptr;
    Order& order = page->orders[index % kPageOrders];
    return order.live ? &order : nullptr;
}

// The order must be live: nothing is checked here, and a second call would count it out twice.
void OrderBook::Erase(std::uint64_t number) {
    const std::uint64_t index = number - firstNumber_;
    const std::size_t p = static_cast<std::size_t>(index / kPageOrders);
    Page& page = *pages_[p];
    page.orders[index % kPageOrders].live = false;
    --page.live;
    --size_;
    // A page that no later number can reach is freed once empty.
    const bool complete = next_ - firstNumber_ >= (p + 1) * std::uint64_t{kPageOrders};
    // An empty page still being filled stays for the next Add. Page 0 can go once 4096 numbers are
    // out.
    if (page.live == 0 && complete) {
        pages_[p].reset();
        --pagesInUse_;
    }
}

}  // namespace talvolink
