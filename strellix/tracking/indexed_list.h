// A list in insertion order with a hash index on one key field of its records: appending,
// finding the first or the last record with a key, and removing a found record take the same
// time whatever the length of the list. Records with equal keys may coexist; they are chained
// in insertion order, so "the first from the front" is the head of the key's chain.
//
// Layout, chosen so that an operation touches few cache lines even with 100,000 entries:
// the nodes live in chunks of 4096 (a node never moves, and nodes appended one after another
// sit side by side, as do their list neighbours), and the index is one flat open-addressing
// table (linear probing, at most half full) that maps a key to the first and last node of
// its chain. Removed nodes are reused. The table keeps the size the longest list needed, as
// the nodes do: the orders queue fills with a burst and drains between bursts five times a
// second, and a table that shrank when nearly empty grew back through a dozen rehashes for
// every burst. Clear gives both back.
//
// Thread safety: none; the owner guards it.
#ifndef STRELLIX_TRACKING_INDEXED_LIST_H_
#define STRELLIX_TRACKING_INDEXED_LIST_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace strellix {

template <class Record, class Key, Key Record::*kKey>
class IndexedList {
public:
    // A node's number; stays valid until the node is erased.
    using Handle = uint32_t;
    static constexpr Handle kNone = 0xFFFFFFFFu;

    IndexedList() { ResetTable(kMinTable); }
    IndexedList(const IndexedList&) = delete;
    IndexedList& operator=(const IndexedList&) = delete;

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    Handle front() const { return head_; }
    const Record& at(Handle h) const { return NodeAt(h).record; }

    void PushBack(const Record& record) {
        const Handle h = NewNode();
        Node& node = NodeAt(h);
        node.record = record;
        node.prev = tail_;
        node.next = kNone;
        node.nextSame = kNone;
        if (tail_ != kNone) {
            NodeAt(tail_).next = h;
        } else {
            head_ = h;
        }
        tail_ = h;
        ++size_;

        if ((keys_ + 1) * 2 > table_.size()) Rehash(table_.size() * 2);
        const Key& key = record.*kKey;
        size_t i = Home(key);
        while (table_[i].first != kNone && !(table_[i].key == key)) i = (i + 1) & mask_;
        Slot& slot = table_[i];
        if (slot.first == kNone) {
            slot.key = key;
            slot.first = h;
            node.prevSame = kNone;
            ++keys_;
        } else {
            NodeAt(slot.last).nextSame = h;
            node.prevSame = slot.last;
        }
        slot.last = h;
    }

    // The oldest and the newest node with `key`; kNone when there is none.
    Handle FindFirst(const Key& key) const {
        const Slot* slot = Find(key);
        return slot != nullptr ? slot->first : kNone;
    }
    Handle FindLast(const Key& key) const {
        const Slot* slot = Find(key);
        return slot != nullptr ? slot->last : kNone;
    }

    // Removes node `h`, which must be in this list.
    void Erase(Handle h) {
        Node& node = NodeAt(h);
        if (node.prev != kNone) {
            NodeAt(node.prev).next = node.next;
        } else {
            head_ = node.next;
        }
        if (node.next != kNone) {
            NodeAt(node.next).prev = node.prev;
        } else {
            tail_ = node.prev;
        }
        --size_;

        size_t i = SlotIndex(node.record.*kKey);
        Slot& slot = table_[i];
        if (node.prevSame != kNone) {
            NodeAt(node.prevSame).nextSame = node.nextSame;
        } else {
            slot.first = node.nextSame;
        }
        if (node.nextSame != kNone) {
            NodeAt(node.nextSame).prevSame = node.prevSame;
        } else {
            slot.last = node.prevSame;
        }
        if (slot.first == kNone) {
            EraseSlot(i);
            --keys_;
        }
        node.next = free_;
        free_ = h;
    }

    // Removes every record and gives back the memory of the nodes.
    void Clear() {
        chunks_.clear();
        allocated_ = 0;
        free_ = kNone;
        head_ = tail_ = kNone;
        size_ = 0;
        keys_ = 0;
        ResetTable(kMinTable);
    }

    template <class Visit>
    void ForEach(Visit visit) const {
        for (Handle h = head_; h != kNone; h = NodeAt(h).next) visit(NodeAt(h).record);
    }

private:
    static constexpr unsigned kChunkBits = 12;
    static constexpr uint32_t kChunkNodes = 1u << kChunkBits;
    static constexpr size_t kMinTable = 16;

    struct Node {
        Record record;
        Handle prev;      // in the list
        Handle next;      // in the list; the next free node while free
        Handle prevSame;  // in the chain of its key
        Handle nextSame;
    };
    struct Slot {
        Key key{};
        Handle first = kNone;  // kNone: the slot is empty
        Handle last = kNone;
    };

    Node& NodeAt(Handle h) { return chunks_[h >> kChunkBits][h & (kChunkNodes - 1)]; }
    const Node& NodeAt(Handle h) const { return chunks_[h >> kChunkBits][h & (kChunkNodes - 1)]; }

    Handle NewNode() {
        if (free_ != kNone) {
            const Handle h = free_;
            free_ = NodeAt(h).next;
            return h;
        }
        if ((allocated_ & (kChunkNodes - 1)) == 0) {
            chunks_.push_back(std::make_unique<Node[]>(kChunkNodes));
        }
        return allocated_++;
    }

    // Keys come mostly in runs (TRANS_IDs and order numbers count up), and replies and
    // events come mostly oldest first. So each group of 16 consecutive keys gets a home
    // spread over the table by multiplicative hashing, and its keys sit side by side from
    // there: consecutive operations touch the same cache lines. Keys that share a stride
    // land in different groups and are spread as well.
    size_t Home(const Key& key) const {
        const uint64_t k = static_cast<uint64_t>(key);
        const uint64_t group = (k >> 4) * 0x9E3779B97F4A7C15ull;
        return static_cast<size_t>((group >> 32) + (k & 15)) & mask_;
    }

    const Slot* Find(const Key& key) const {
        for (size_t i = Home(key);; i = (i + 1) & mask_) {
            const Slot& slot = table_[i];
            if (slot.first == kNone) return nullptr;
            if (slot.key == key) return &slot;
        }
    }
    // The slot of a key that is in the table.
    size_t SlotIndex(const Key& key) const {
        size_t i = Home(key);
        while (!(table_[i].key == key && table_[i].first != kNone)) i = (i + 1) & mask_;
        return i;
    }

    // Empties slot `i` and moves later slots of the same probe run back, so that every key
    // stays reachable from its home slot without markers of removed keys.
    void EraseSlot(size_t i) {
        size_t j = i;
        for (;;) {
            j = (j + 1) & mask_;
            if (table_[j].first == kNone) break;
            const size_t home = Home(table_[j].key);
            // Slot j may move to i when its home does not lie in (i, j] (cyclically).
            const bool stays = i <= j ? (i < home && home <= j) : (i < home || home <= j);
            if (!stays) {
                table_[i] = table_[j];
                i = j;
            }
        }
        table_[i] = Slot();
    }

    void ResetTable(size_t capacity) {
        table_.assign(capacity, Slot());
        mask_ = capacity - 1;
    }

    void Rehash(size_t capacity) {
        std::vector<Slot> old;
        old.swap(table_);
        ResetTable(capacity);
        for (const Slot& slot : old) {
            if (slot.first == kNone) continue;
            size_t i = Home(slot.key);
            while (table_[i].first != kNone) i = (i + 1) & mask_;
            table_[i] = slot;
        }
    }

    std::vector<std::unique_ptr<Node[]>> chunks_;
    uint32_t allocated_ = 0;  // nodes handed out so far (the high-water mark)
    Handle free_ = kNone;     // removed nodes, linked through `next`
    Handle head_ = kNone;
    Handle tail_ = kNone;
    size_t size_ = 0;
    size_t keys_ = 0;  // distinct keys, i.e. used slots
    std::vector<Slot> table_;
    size_t mask_ = 0;
};

}  // namespace strellix

#endif  // STRELLIX_TRACKING_INDEXED_LIST_H_
