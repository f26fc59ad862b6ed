// A queue of items, each due at a time, taken in order of due time and, among items of equal
// due time, in the order they were put in.
//
// Under load the terminal's output arrives mostly in due order (a fixed latency after an
// ever later processing time). Such items go to a ring and are taken in O(1); only items due
// earlier than the newest one in the ring (jitter, fills, the initial filling) go to a heap.
// Both hold small keys; the items stay in slots of their own and are moved once in and once
// out. Slots, ring and heap keep their storage when they empty, so a steady load allocates
// nothing, and slots grow in chunks, so a growing queue never moves the items it holds.
//
// Thread safety: none; the caller locks.
#ifndef TALVOLINK_DUE_QUEUE_H_
#define TALVOLINK_DUE_QUEUE_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace talvolink {

template <typename T, typename TimePoint>
class DueQueue {
public:
    bool Empty() const { return count_ == 0 && heap_.empty(); }
    std::size_t Size() const { return count_ + heap_.size(); }

    void Push(TimePoint due, T item) {
        std::uint32_t slot;
        if (!freeSlots_.empty()) {
            slot = freeSlots_.back();
            freeSlots_.pop_back();
        } else {
            if (slotCount_ == chunks_.size() * kChunk) {
                chunks_.push_back(std::make_unique<T[]>(kChunk));
            }
            slot = static_cast<std::uint32_t>(slotCount_++);
        }
        SlotAt(slot) = std::move(item);
        const Key key{due, nextSequence_++, slot};
        // A later sequence orders after every key in the ring when its due time is not earlier.
        if (count_ == 0 || !(due < RingAt(count_ - 1).due)) {
            RingPush(key);
        } else {
            heap_.push_back(key);
            std::push_heap(heap_.begin(), heap_.end(), Later());
        }
    }

    // The due time of the next item. Requires !Empty().
    TimePoint FrontDue() const { return FrontKey().due; }

    // Takes the next item out. Requires !Empty().
    T Pop() {
        std::uint32_t slot;
        if (FromRing()) {
            slot = ring_[head_].slot;
            head_ = (head_ + 1) & (ring_.size() - 1);
            --count_;
        } else {
            std::pop_heap(heap_.begin(), heap_.end(), Later());
            slot = heap_.back().slot;
            heap_.pop_back();
        }
        freeSlots_.push_back(slot);
        return std::move(SlotAt(slot));
    }

private:
    struct Key {
        TimePoint due;
        std::uint64_t sequence;
        std::uint32_t slot;
    };
    struct Later {
        bool operator()(const Key& a, const Key& b) const {
            return a.due != b.due ? b.due < a.due : a.sequence > b.sequence;
        }
    };

    // Slots come in chunks that never move: growing never relocates the items.
    static constexpr std::size_t kChunk = 1024;
    T& SlotAt(std::uint32_t slot) { return chunks_[slot / kChunk][slot % kChunk]; }

    const Key& RingAt(std::size_t i) const { return ring_[(head_ + i) & (ring_.size() - 1)]; }

    bool FromRing() const {
        if (heap_.empty()) return true;
        if (count_ == 0) return false;
        return Later()(heap_.front(), ring_[head_]);
    }

    const Key& FrontKey() const { return FromRing() ? ring_[head_] : heap_.front(); }

    void RingPush(const Key& key) {
        if (count_ == ring_.size()) {
            // Doubles, keeping the power of two that the index mask needs.
            std::vector<Key> grown(ring_.empty() ? 64 : ring_.size() * 2);
            for (std::size_t i = 0; i < count_; ++i) grown[i] = RingAt(i);
            ring_.swap(grown);
            head_ = 0;
        }
        ring_[(head_ + count_) & (ring_.size() - 1)] = key;
        ++count_;
    }

    std::vector<std::unique_ptr<T[]>> chunks_;
    std::size_t slotCount_ = 0;  // slots ever used; those not in freeSlots_ hold items
    std::vector<std::uint32_t> freeSlots_;
    std::vector<Key> ring_;  // size a power of two (or 0)
    std::size_t head_ = 0;
    std::size_t count_ = 0;
    std::vector<Key> heap_;  // a heap by Later: the earliest key at the front
    std::uint64_t nextSequence_ = 0;
};

}  // namespace talvolink

#endif  // TALVOLINK_DUE_QUEUE_H_
