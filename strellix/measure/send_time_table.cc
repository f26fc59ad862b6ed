/*
 * Keeps send times in pages and, beside each page, a ledger with two bits an id and a count of
 * open ids. Store opens an id; MarkAnswered and EndOrder close it through Finish, which frees a
 * page whose count reaches zero unless the sender is still on it. That page is freed by the Store
 * or BeginRun that moves the sender away. A non-zero entry implies a ledger for its page, which
 * Finish relies on.
 */
#include "strellix/measure/send_time_table.h"

#include <cstdlib>

#include "strellix/measure/send_time_details.h"

namespace strellix {

namespace {

bool BitOf(const uint64_t* words, uint32_t slot) { return (words[slot / 64] >> (slot % 64)) & 1u; }

void SetBit(uint64_t* words, uint32_t slot, bool on) {
    const uint64_t mask = uint64_t{1} << (slot % 64);
    if (on) {
        words[slot / 64] |= mask;
    } else {
        words[slot / 64] &= ~mask;
    }
}

}  // namespace

void SendTimeTable::BeginRun(uint32_t firstId, bool orderEvents) {
    orderEvents_ = orderEvents;
    const uint32_t left = sendPage_;
    sendPage_ = firstId < kCapacity ? firstId / kPageEntries : kNoPage;
    if (left != sendPage_ && left != kNoPage && ledgers_[left] != nullptr &&
        ledgers_[left]->open == 0) {
        GiveBack(left);
    }
    if (sendPage_ == kNoPage) return;
    const uint32_t base = sendPage_ * kPageEntries;
    // With firstId 102 this closes ids 0 to 101. The page is already sendPage_, so Finish cannot
    // free its ledger inside the loop.
    for (uint32_t id = base; id < firstId && ledgers_[sendPage_] != nullptr; ++id) {
        Finish(id, true, true);
    }
}

bool SendTimeTable::Store(uint32_t id, int32_t sendMs) {
    if (id >= kCapacity) return false;
    const uint32_t page = id / kPageEntries;
    const uint32_t slot = id % kPageEntries;
    Ledger*& ledger = ledgers_[page];
    if (ledger == nullptr) {
        // calloc: no id open, no bit set; the page's entries are all empty too.
        ledger = static_cast<Ledger*>(std::calloc(1, sizeof(Ledger)));
        if (ledger == nullptr) {
            if (budget_ != nullptr) budget_->MarkShort();
            return false;
        }
        if (budget_ != nullptr) budget_->Charge(kLedgerBytes);
    }
    uint32_t* entry = pages_.ForWriting(id);
    if (entry == nullptr) {
        if (!pages_.HasPage(page)) GiveBack(page);  // the ledger of a page that never came
        return false;
    }
    // Read before the entry and bits are overwritten: an id stored again while open is already
    // counted, and counting it twice would keep the page after its last send finished. A slot
    // never stored has clear bits too, hence the test of the entry.
    const bool wasOpen =
        *entry != 0 && !(BitOf(ledger->answered, slot) && BitOf(ledger->orderDone, slot));
    if (sendMs < 0) sendMs = 0;
    // The cap leaves room for the added 1: kMaxTime becomes 0x7FFFFFFF, just below the taken bit,
    // while time 0 becomes 1 and differs from an empty entry.
    if (sendMs > kMaxTime) sendMs = kMaxTime;
    *entry = static_cast<uint32_t>(sendMs) + 1;
    SetBit(ledger->answered, slot, false);
    SetBit(ledger->orderDone, slot, !orderEvents_);
    if (!wasOpen) ++ledger->open;
    if (page != sendPage_) {
        // The sender has left its previous page: nothing more is stored there.
        const uint32_t left = sendPage_;
        sendPage_ = page;
        if (left != kNoPage && ledgers_[left] != nullptr && ledgers_[left]->open == 0) {
            GiveBack(left);
        }
    }
    return true;
}

bool SendTimeTable::Get(uint32_t id, int32_t* sendMs) const {
    const uint32_t* entry = pages_.Find(id);
    if (entry == nullptr || *entry == 0) return false;
    *sendMs = static_cast<int32_t>((*entry & ~kTakenBit) - 1);
    return true;
}

bool SendTimeTable::TakeForPlacement(uint32_t id, int32_t* sendMs) {
    uint32_t* entry = pages_.Find(id);
    // A send at 900 is held as 901. Taking it makes the entry 0x80000385, which fails this test
    // next time, while Get masks the bit off and still finds 900.
    if (entry == nullptr || *entry == 0 || (*entry & kTakenBit) != 0) return false;
    *sendMs = static_cast<int32_t>(*entry - 1);
    *entry |= kTakenBit;
    return true;
}

void SendTimeTable::MarkAnswered(uint32_t id, bool orderPlaced) { Finish(id, true, !orderPlaced); }

void SendTimeTable::EndOrder(uint32_t id) { Finish(id, false, true); }

void SendTimeTable::Finish(uint32_t id, bool answered, bool orderDone) {
    const uint32_t* entry = pages_.Find(id);
    if (entry == nullptr || *entry == 0) return;
    const uint32_t page = id / kPageEntries;
    const uint32_t slot = id % kPageEntries;
    Ledger* ledger = ledgers_[page];
    const bool wasAnswered = BitOf(ledger->answered, slot);
    const bool wasOrderDone = BitOf(ledger->orderDone, slot);
    // A repeated mark must stop here, or the count would drop for an id still open or wrap below
    // 0.
    if (wasAnswered && wasOrderDone) return;  // finished already
    if (answered) SetBit(ledger->answered, slot, true);
    if (orderDone) SetBit(ledger->orderDone, slot, true);
    if (!(BitOf(ledger->answered, slot) && BitOf(ledger->orderDone, slot))) return;
    if (--ledger->open == 0 && page != sendPage_) GiveBack(page);
}

void SendTimeTable::GiveBack(uint32_t page) {
    pages_.ReleasePage(page);
    if (details_ != nullptr) details_->ReleasePage(page);
    if (ledgers_[page] != nullptr) {
        std::free(ledgers_[page]);
        ledgers_[page] = nullptr;
        if (budget_ != nullptr) budget_->Release(kLedgerBytes);
    }
}

void SendTimeTable::ForgetLedgers(uint32_t pageEnd) {
    for (uint32_t p = 0; p < pageEnd; ++p) {
        if (ledgers_[p] == nullptr) continue;
        std::free(ledgers_[p]);
        ledgers_[p] = nullptr;
        if (budget_ != nullptr) budget_->Release(kLedgerBytes);
    }
}

// Like ReleaseBelow, this leaves the details' pages alone, unlike GiveBack; orderEvents_ also
// stays as it was.
void SendTimeTable::Clear() {
    pages_.Clear();
    ForgetLedgers(IdPages<uint32_t>::kPageCount);
    sendPage_ = kNoPage;
}

void SendTimeTable::ReleaseBelow(uint32_t id) {
    pages_.ReleaseBelow(id);
    // Rounds down, so the page holding id keeps its ledger along with its entries: kPageEntries +
    // 1 drops page 0 only.
    ForgetLedgers((id >= kCapacity ? kCapacity : id) / kPageEntries);
    if (sendPage_ != kNoPage && ledgers_[sendPage_] == nullptr) sendPage_ = kNoPage;
}

size_t SendTimeTable::BytesHeld() const {
    size_t ledgers = 0;
    for (const Ledger* ledger : ledgers_) ledgers += ledger != nullptr ? 1 : 0;
    return pages_.PagesInUse() * IdPages<uint32_t>::kPageBytes + ledgers * kLedgerBytes;
}

}  // namespace strellix
