/*
 * Keeps two ordered lists, the transactions awaiting a reply and the orders believed active,
 * turning full records into compact entries and back. Adding a record swaps its class code for a
 * number through ClassNumber, and Expand restores the text on reading, so callers handle only full
 * records. The caller holds the registry's lock around these operations, except for Clear and the
 * Locked counts, which take it themselves. Changing a list leaves the figures shown to other
 * threads as they were, until the caller runs PublishSizes or PublishQueue, still under the lock.
 */
#include "strellix/tracking/order_registry.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace strellix {

namespace {

// Up to this many class codes are looked up by comparing each; beyond, by the map.
constexpr size_t kScannedClassCodes = 8;

}  // namespace

void SetClassCode(char (&classCode)[16], std::string_view code) {
    const size_t length = std::min(code.size(), kMaxClassCodeLength);
    std::memcpy(classCode, code.data(), length);
    // Zeroes the whole tail, not just one NUL, because ClassNumber compares all 16 bytes: "TQBR"
    // gives 4 characters and 12 zeros.
    std::memset(classCode + length, 0, sizeof classCode - length);
}

OrderRegistry::OrderRegistry(MemoryBudget* budget)
    : ReentrantLock(LockLevel::kRegistry), sentTransactions_(budget), activeOrders_(budget) {}

void OrderRegistry::PublishSizes() {
    CheckHeld();
    // Stored before the queue size, whose seq_cst store also releases this one: a reader that gets
    // the new queue figure from ShownQueueFigure sees an active figure at least as new. The notice
    // inside PublishQueue then comes once, after both.
    shownActive_.store(static_cast<int64_t>(activeOrders_.size()), std::memory_order_relaxed);
    PublishQueue();
}

void OrderRegistry::PublishQueue() {
    CheckHeld();
    shownQueue_.store(static_cast<int64_t>(sentTransactions_.size()), std::memory_order_seq_cst);
    sizesNotice_.Changed();
}

OrderRegistry::~OrderRegistry() { Clear(); }

void OrderRegistry::CheckHeld() const { assert(HeldByCurrentThread()); }

uint32_t OrderRegistry::ClassNumber(const char (&code)[16]) {
    const std::string_view text(code, strnlen(code, sizeof code));
    if (text.empty()) return 0;
    // A run has a handful of classes: comparing them all beats hashing the text.
    if (classCodes_.size() <= kScannedClassCodes) {
        // Starts at 1 because slot 0 stands for the empty code. A code with stray bytes after its
        // NUL misses here but is still found by the map, which looks only at the text.
        for (size_t n = 1; n < classCodes_.size(); ++n) {
            if (std::memcmp(classCodes_[n].data(), code, sizeof code) == 0) {
                return static_cast<uint32_t>(n);
            }
        }
    }
    const auto found = classNumbers_.find(text);
    if (found != classNumbers_.end()) return found->second;
    if (classCodes_.empty()) classCodes_.emplace_back();  // number 0, the empty code
    std::array<char, 16>& stored = classCodes_.emplace_back();
    std::memcpy(stored.data(), text.data(), text.size());
    const uint32_t number = static_cast<uint32_t>(classCodes_.size() - 1);
    // The key must view the stored copy, since the caller's array may be gone by the next lookup.
    classNumbers_.emplace(std::string_view(stored.data(), text.size()), number);
    return number;
}

void OrderRegistry::CopyClassCode(uint32_t number, char (&code)[16]) const {
    // Handled apart because the table has no slot 0 until the first non-empty code is added.
    if (number == 0) {
        std::memset(code, 0, sizeof code);
    } else {
        std::memcpy(code, classCodes_[number].data(), sizeof code);
    }
}

SentTransaction OrderRegistry::Expand(const SentEntry& entry) const {
    SentTransaction record;
    record.transId = entry.transId;
    record.kind = static_cast<int32_t>(entry.kindAndClass & 3);
    CopyClassCode(entry.kindAndClass >> 2, record.classCode);
    return record;
}

ActiveOrder OrderRegistry::Expand(const ActiveEntry& entry) const {
    ActiveOrder record;
    record.transId = entry.transId;
    record.orderNum = ActiveEntry::Key::Of(entry);
    CopyClassCode(entry.classNumber, record.classCode);
    return record;
}

bool OrderRegistry::AddSent(const SentTransaction& record) {
    CheckHeld();
    SentEntry entry;
    entry.transId = record.transId;
    // Kind 1 with class number 1 packs to (1 << 2) | 1 = 5; Expand gets them back as 5 & 3 = 1 and
    // 5 >> 2 = 1. A kind above 3 would lose its upper bits.
    entry.kindAndClass =
        (ClassNumber(record.classCode) << 2) | (static_cast<uint32_t>(record.kind) & 3);
    return sentTransactions_.PushBack(entry);
}

OrderRegistry::SentPosition OrderRegistry::FindSent(uint32_t transId) const {
    CheckHeld();
    const SentList::Handle h = sentTransactions_.FindFirst(transId);
    if (h == SentList::kNone) return SentPosition();
    return SentPosition(Expand(sentTransactions_.at(h)), h);
}

void OrderRegistry::EraseSent(SentPosition position) {
    CheckHeld();
    assert(position);
    // Erasing by handle needs no second search and removes exactly the record found, even when
    // others share its id.
    sentTransactions_.Erase(position.handle_);
}

bool OrderRegistry::EraseSentById(uint32_t transId) {
    CheckHeld();
    const SentList::Handle h = sentTransactions_.FindFirst(transId);
    if (h == SentList::kNone) return false;
    sentTransactions_.Erase(h);
    return true;
}

bool OrderRegistry::WithdrawSent(uint32_t transId) {
    CheckHeld();
    // Searches from the back: if an older send with the same id still awaits its reply, FindFirst
    // would remove that one instead.
    const SentList::Handle h = sentTransactions_.FindLast(transId);
    if (h == SentList::kNone) return false;
    sentTransactions_.Erase(h);
    return true;
}

bool OrderRegistry::AddActive(const ActiveOrder& record) {
    CheckHeld();
    ActiveEntry entry;
    // Order 5000000001 splits into low 705032705 and high 1; Key::Of joins the halves again for
    // the index.
    entry.orderLow = static_cast<uint32_t>(record.orderNum);
    entry.orderHigh = static_cast<uint32_t>(record.orderNum >> 32);
    entry.transId = record.transId;
    entry.classNumber = ClassNumber(record.classCode);
    return activeOrders_.PushBack(entry);
}

bool OrderRegistry::EraseActiveByOrderNum(uint64_t orderNum) {
    CheckHeld();
    const ActiveList::Handle h = activeOrders_.FindFirst(orderNum);
    if (h == ActiveList::kNone) return false;
    activeOrders_.Erase(h);
    return true;
}

bool OrderRegistry::PopOldestActive(ActiveOrder& out) {
    CheckHeld();
    const ActiveList::Handle h = activeOrders_.front();
    if (h == ActiveList::kNone) return false;
    // Copied out before Erase gives up the entry. From then on the registry no longer knows the
    // order, so `out` is what the caller has left of it.
    out = Expand(activeOrders_.at(h));
    activeOrders_.Erase(h);
    return true;
}

size_t OrderRegistry::ActiveCount() const {
    CheckHeld();
    return activeOrders_.size();
}

size_t OrderRegistry::SentCount() const {
    CheckHeld();
    return sentTransactions_.size();
}

size_t OrderRegistry::TotalCount() const {
    CheckHeld();
    // A transaction id present in both lists counts twice.
    return sentTransactions_.size() + activeOrders_.size();
}

bool OrderRegistry::IsEmpty() const {
    CheckHeld();
    return sentTransactions_.empty() && activeOrders_.empty();
}

size_t OrderRegistry::ActiveCountLocked() {
    // Satisfies the held-lock check in ActiveCount. The result may be out of date once the lock is
    // released.
    ExclusiveLock lock(*this);
    return ActiveCount();
}

size_t OrderRegistry::TotalCountLocked() {
    ExclusiveLock lock(*this);
    return TotalCount();
}

void OrderRegistry::Clear() {
    // The class table is kept, so numbers already given out stay valid, and the published sizes
    // keep their last values.
    ExclusiveLock lock(*this);
    sentTransactions_.Clear();
    activeOrders_.Clear();
}

size_t OrderRegistry::BytesHeld() const {
    CheckHeld();
    return sentTransactions_.BytesHeld() + activeOrders_.BytesHeld();
}

std::vector<SentTransaction> OrderRegistry::SentRecords() const {
    CheckHeld();
    std::vector<SentTransaction> records;
    records.reserve(sentTransactions_.size());
    // Full copies, so the caller may go on using them after releasing the lock.
    sentTransactions_.ForEach([&](const SentEntry& e) { records.push_back(Expand(e)); });
    return records;
}

std::vector<ActiveOrder> OrderRegistry::ActiveRecords() const {
    CheckHeld();
    std::vector<ActiveOrder> records;
    records.reserve(activeOrders_.size());
    activeOrders_.ForEach([&](const ActiveEntry& e) { records.push_back(Expand(e)); });
    return records;
}

}  // namespace strellix
