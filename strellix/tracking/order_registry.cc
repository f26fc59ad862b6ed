#include "strellix/tracking/order_registry.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "strellix/ui/dialog_model.h"

namespace strellix {

void SetClassCode(char (&classCode)[16], std::string_view code) {
    const size_t length = std::min(code.size(), kMaxClassCodeLength);
    std::memcpy(classCode, code.data(), length);
    std::memset(classCode + length, 0, sizeof classCode - length);
}

OrderRegistry::OrderRegistry()
    : CS(LockLevel::kRegistry),
      activeText_(control_id::kActiveOrders, &LiveText::Number),
      queueText_(control_id::kOrdersQueue, &LiveText::Number) {}

void OrderRegistry::ShowSizes(DialogModel& model) {
    CheckHeld();
    activeText_.Publish(model, static_cast<int64_t>(activeOrders_.size()));
    queueText_.Publish(model, static_cast<int64_t>(sentTransactions_.size()));
}

void OrderRegistry::ShowQueue(DialogModel& model) {
    CheckHeld();
    queueText_.Publish(model, static_cast<int64_t>(sentTransactions_.size()));
}

OrderRegistry::~OrderRegistry() { Clear(); }

void OrderRegistry::CheckHeld() const { assert(HeldByCurrentThread()); }

void OrderRegistry::AddSent(const SentTransaction& record) {
    CheckHeld();
    sentTransactions_.PushBack(record);
}

OrderRegistry::SentPosition OrderRegistry::FindSent(uint32_t transId) const {
    CheckHeld();
    return SentPosition(&sentTransactions_, sentTransactions_.FindFirst(transId));
}

void OrderRegistry::EraseSent(SentPosition position) {
    CheckHeld();
    assert(position);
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
    const SentList::Handle h = sentTransactions_.FindLast(transId);
    if (h == SentList::kNone) return false;
    sentTransactions_.Erase(h);
    return true;
}

void OrderRegistry::AddActive(const ActiveOrder& record) {
    CheckHeld();
    activeOrders_.PushBack(record);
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
    out = activeOrders_.at(h);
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
    return sentTransactions_.size() + activeOrders_.size();
}

bool OrderRegistry::IsEmpty() const {
    CheckHeld();
    return sentTransactions_.empty() && activeOrders_.empty();
}

size_t OrderRegistry::ActiveCountLocked() {
    ExclusiveLock lock(*this);
    return ActiveCount();
}

size_t OrderRegistry::TotalCountLocked() {
    ExclusiveLock lock(*this);
    return TotalCount();
}

void OrderRegistry::Clear() {
    ExclusiveLock lock(*this);
    sentTransactions_.Clear();
    activeOrders_.Clear();
}

std::vector<SentTransaction> OrderRegistry::SentRecords() const {
    CheckHeld();
    std::vector<SentTransaction> records;
    records.reserve(sentTransactions_.size());
    sentTransactions_.ForEach([&](const SentTransaction& r) { records.push_back(r); });
    return records;
}

std::vector<ActiveOrder> OrderRegistry::ActiveRecords() const {
    CheckHeld();
    std::vector<ActiveOrder> records;
    records.reserve(activeOrders_.size());
    activeOrders_.ForEach([&](const ActiveOrder& r) { records.push_back(r); });
    return records;
}

OrderRegistry& GlobalOrderRegistry() {
    static OrderRegistry* registry = new OrderRegistry();
    return *registry;
}

}  // namespace strellix
