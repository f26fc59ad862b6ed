// A list in insertion order with a hash index on one key of its records: appending, finding
// the first or the last record with a key, and removing a found record take the same time
// whatever the length of the list, and no operation ever stops to move the whole index.
// Records with equal keys may coexist; they are chained in insertion order, so "the first
// from the front" is the head of the key's chain.
//
// Layout, chosen for memory first (a long run keeps millions of live orders) and then for few
// cache lines an operation: the nodes live in chunks of 4096 (a node never moves, and nodes
// appended one after another sit side by side, as do their list neighbours); a node is the
// record and three 32-bit links. The index is one flat open-addressing table (linear probing,
// at most half full) of 8-byte slots: the key's low 32 bits and the first node of its chain.
// Wider keys are told apart by the node's own key.
//
// Growth is incremental: when the table passes half full, a table twice the size takes the new
// keys, and every later append moves a few slots of the old table over, until it is empty and
// freed. So an append costs the same at 1,000 and at 4,000,000 entries, where doubling the
// table at once would stop every thread that waits for the owner's lock for as long as moving
// millions of slots takes.
//
// The table keeps the size the longest list needed, as the nodes do: the orders queue fills
// with a burst and drains between bursts five times a second, and a table that shrank when
// nearly empty grew back through a dozen steps for every burst. Clear gives both back.
//
// Memory: every chunk and table is charged to the MemoryBudget given (when one is). An
// allocation that fails marks the budget short, and the append that needed it returns false
// and keeps nothing; the list stays usable.
//
// `KeyOf` is a type with `static Key Of(const Record&)`; Key is an unsigned integer of at most
// 64 bits.
//
// Thread safety: none; the owner guards it.
#ifndef STRELLIX_TRACKING_INDEXED_LIST_H_
#define STRELLIX_TRACKING_INDEXED_LIST_H_

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "strellix/platform/memory_budget.h"

namespace strellix {

template <class Record, class Key, class KeyOf>
class IndexedList {
public:
    // A node's number; stays valid until the node is erased.
    using Handle = uint32_t;
    static constexpr Handle kNone = 0xFFFFFFFFu;

    // Bytes of one node, the memory a record costs beside its share of the index.
    static constexpr size_t kNodeBytes = sizeof(Record) + 3 * sizeof(Handle);

    explicit IndexedList(MemoryBudget* budget = nullptr) : budget_(budget) {}
    ~IndexedList() { Clear(); }
    IndexedList(const IndexedList&) = delete;
    IndexedList& operator=(const IndexedList&) = delete;

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    Handle front() const { return head_; }
    const Record& at(Handle h) const { return NodeAt(h).record; }

    // Appends `record`; false (and nothing kept) when memory for it could not be had.
    bool PushBack(const Record& record) {
        const Key key = KeyOf::Of(record);
        Slot* slot = FindSlot(key);
        if (slot == nullptr && !MakeRoomForKey()) return false;
        const Handle h = NewNode();
        if (h == kNone) return false;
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

        if (slot != nullptr) {
            Handle last = slot->first();
            while (NodeAt(last).nextSame != kNone) last = NodeAt(last).nextSame;
            NodeAt(last).nextSame = h;
        } else {
            Insert(current_, static_cast<uint32_t>(key), h);
        }
        MoveSomeSlots();
        return true;
    }

    // The oldest and the newest node with `key`; kNone when there is none.
    Handle FindFirst(Key key) const {
        const Slot* slot = FindSlot(key);
        return slot != nullptr ? slot->first() : kNone;
    }
    Handle FindLast(Key key) const {
        const Slot* slot = FindSlot(key);
        if (slot == nullptr) return kNone;
        Handle h = slot->first();
        while (NodeAt(h).nextSame != kNone) h = NodeAt(h).nextSame;
        return h;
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

        const Key key = KeyOf::Of(node.record);
        Table* table = &current_;
        size_t i = 0;
        if (!Locate(current_, key, &i)) {
            table = &old_;
            Locate(old_, key, &i);
        }
        Slot& slot = table->slots[i];
        if (slot.first() == h) {
            if (node.nextSame == kNone) {
                EraseSlot(*table, i);
            } else {
                slot.ref = node.nextSame + 1;
            }
        } else {
            Handle before = slot.first();
            while (NodeAt(before).nextSame != h) before = NodeAt(before).nextSame;
            NodeAt(before).nextSame = node.nextSame;
        }
        node.next = free_;
        free_ = h;
    }

    // Removes every record and gives back the memory of the nodes and the index.
    void Clear() {
        for (size_t c = 0; c < chunks_.size(); ++c) Give(kChunkBytes);
        chunks_.clear();
        chunks_.shrink_to_fit();
        allocated_ = 0;
        free_ = kNone;
        head_ = tail_ = kNone;
        size_ = 0;
        FreeTable(current_);
        FreeTable(old_);
        moveCursor_ = 0;
    }

    template <class Visit>
    void ForEach(Visit visit) const {
        for (Handle h = head_; h != kNone; h = NodeAt(h).next) visit(NodeAt(h).record);
    }

    // Memory held now: the chunks of nodes and the index tables.
    size_t BytesHeld() const {
        return chunks_.size() * kChunkBytes + (current_.capacity + old_.capacity) * sizeof(Slot);
    }
    // Whether an older, smaller table is still being emptied into the current one.
    bool Growing() const { return old_.capacity != 0; }

private:
    static constexpr unsigned kChunkBits = 12;
    static constexpr uint32_t kChunkNodes = 1u << kChunkBits;
    static constexpr size_t kMinTable = 16;
    // Slots of the old table moved at each append while growing. The new table has room for
    // as many keys again as the old one held before it has to grow in turn, and the old one
    // has twice as many slots as keys, so any number above 2 empties it in time.
    static constexpr size_t kSlotsMovedPerAppend = 8;

    struct Node {
        Record record;
        Handle prev;      // in the list
        Handle next;      // in the list; the next free node while free
        Handle nextSame;  // in the chain of its key
    };
    static constexpr size_t kChunkBytes = sizeof(Node) * kChunkNodes;
    // A slot in a table; all zero bytes when empty, so that a new table comes from calloc
    // as pages the system zeroes when first touched, not all at once.
    struct Slot {
        uint32_t key;  // the key's low 32 bits
        uint32_t ref;  // the first node of the key's chain plus 1; 0: the slot is empty
        Handle first() const { return ref - 1; }
        bool empty() const { return ref == 0; }
    };
    struct FreeSlots {
        void operator()(Slot* slots) const { std::free(slots); }
    };
    struct Table {
        std::unique_ptr<Slot[], FreeSlots> slots;
        size_t capacity = 0;
        size_t mask = 0;
        size_t used = 0;
    };

    Node& NodeAt(Handle h) { return chunks_[h >> kChunkBits][h & (kChunkNodes - 1)]; }
    const Node& NodeAt(Handle h) const { return chunks_[h >> kChunkBits][h & (kChunkNodes - 1)]; }

    void Take(size_t bytes) {
        if (budget_ != nullptr) budget_->Charge(bytes);
    }
    void Give(size_t bytes) {
        if (budget_ != nullptr) budget_->Release(bytes);
    }
    void Failed() {
        if (budget_ != nullptr) budget_->MarkShort();
    }

    Handle NewNode() {
        if (free_ != kNone) {
            const Handle h = free_;
            free_ = NodeAt(h).next;
            return h;
        }
        if ((allocated_ & (kChunkNodes - 1)) == 0) {
            if (allocated_ == kNone - (kChunkNodes - 1)) return kNone;  // handles run out
            try {
                chunks_.push_back(std::make_unique<Node[]>(kChunkNodes));
            } catch (const std::bad_alloc&) {
                Failed();
                return kNone;
            }
            Take(kChunkBytes);
        }
        return allocated_++;
    }

    // Keys come mostly in runs (TRANS_IDs and order numbers count up), and replies and
    // events come mostly oldest first. So each group of 16 consecutive keys gets a home
    // spread over the table by multiplicative hashing, and its keys sit side by side from
    // there: consecutive operations touch the same cache lines. Keys that share a stride
    // land in different groups and are spread as well.
    static size_t Home(const Table& table, uint32_t low) {
        const uint64_t group = (uint64_t{low} >> 4) * 0x9E3779B97F4A7C15ull;
        return static_cast<size_t>((group >> 32) + (low & 15)) & table.mask;
    }

    // The slot of `key` in `table`, in *index; false when the key is not there.
    bool Locate(const Table& table, Key key, size_t* index) const {
        if (table.capacity == 0) return false;
        const uint32_t low = static_cast<uint32_t>(key);
        for (size_t i = Home(table, low);; i = (i + 1) & table.mask) {
            const Slot& slot = table.slots[i];
            if (slot.empty()) return false;
            if (slot.key == low &&
                (sizeof(Key) <= 4 || KeyOf::Of(NodeAt(slot.first()).record) == key)) {
                *index = i;
                return true;
            }
        }
    }
    Slot* FindSlot(Key key) {
        size_t i = 0;
        if (Locate(current_, key, &i)) return &current_.slots[i];
        if (Locate(old_, key, &i)) return &old_.slots[i];
        return nullptr;
    }
    const Slot* FindSlot(Key key) const { return const_cast<IndexedList*>(this)->FindSlot(key); }

    // Puts a key that is in neither table into `table`, which has room for it.
    void Insert(Table& table, uint32_t low, Handle first) {
        size_t i = Home(table, low);
        while (!table.slots[i].empty()) i = (i + 1) & table.mask;
        table.slots[i] = Slot{low, first + 1};
        ++table.used;
    }

    bool Allocate(Table& table, size_t capacity) {
        table.slots.reset(static_cast<Slot*>(std::calloc(capacity, sizeof(Slot))));
        if (table.slots == nullptr) {
            Failed();
            return false;
        }
        table.capacity = capacity;
        table.mask = capacity - 1;
        table.used = 0;
        Take(capacity * sizeof(Slot));
        return true;
    }
    void FreeTable(Table& table) {
        Give(table.capacity * sizeof(Slot));
        table = Table();
    }

    // Before a new key goes in: a table with room for it. False when none could be had.
    bool MakeRoomForKey() {
        if (current_.capacity == 0) return Allocate(current_, kMinTable);
        if ((current_.used + 1) * 2 <= current_.capacity) return true;
        // Not reached while the old table empties in time; kept so that the index stays
        // sound whatever the counts.
        while (Growing()) MoveSomeSlots();
        Table bigger;
        if (!Allocate(bigger, current_.capacity * 2)) {
            // Past half full the table still works, only slower; full it cannot take more.
            return current_.used + 1 < current_.capacity;
        }
        old_ = std::move(current_);
        current_ = std::move(bigger);
        moveCursor_ = 0;
        return true;
    }

    // Moves up to kSlotsMovedPerAppend keys of the old table into the current one, walking
    // it from the front; frees it once it is empty. Removing a slot shifts later ones of its
    // probe run back (EraseSlot), so the old table stays a sound table for lookups meanwhile;
    // a run that wraps past the end can shift a key behind the walk, so the walk goes round
    // again until every key has moved.
    void MoveSomeSlots() {
        if (!Growing()) return;
        for (size_t moved = 0; moved < kSlotsMovedPerAppend && old_.used != 0;) {
            Slot& slot = old_.slots[moveCursor_];
            if (slot.empty()) {
                moveCursor_ = (moveCursor_ + 1) & old_.mask;
                continue;
            }
            Insert(current_, slot.key, slot.first());
            EraseSlot(old_, moveCursor_);
            ++moved;
        }
        if (old_.used == 0) FreeTable(old_);
    }

    // Empties slot `i` of `table` and moves later slots of the same probe run back, so that
    // every key stays reachable from its home slot without markers of removed keys.
    static void EraseSlot(Table& table, size_t i) {
        size_t j = i;
        for (;;) {
            j = (j + 1) & table.mask;
            if (table.slots[j].empty()) break;
            const size_t home = Home(table, table.slots[j].key);
            // Slot j may move to i when its home does not lie in (i, j] (cyclically).
            const bool stays = i <= j ? (i < home && home <= j) : (i < home || home <= j);
            if (!stays) {
                table.slots[i] = table.slots[j];
                i = j;
            }
        }
        table.slots[i] = Slot{0, 0};
        --table.used;
    }

    MemoryBudget* budget_;
    std::vector<std::unique_ptr<Node[]>> chunks_;
    uint32_t allocated_ = 0;  // nodes handed out so far (the high-water mark)
    Handle free_ = kNone;     // removed nodes, linked through `next`
    Handle head_ = kNone;
    Handle tail_ = kNone;
    size_t size_ = 0;
    Table current_;          // takes every new key
    Table old_;              // while growing: keys not yet moved to current_
    size_t moveCursor_ = 0;  // the next slot of old_ to move
};

}  // namespace strellix

#endif  // STRELLIX_TRACKING_INDEXED_LIST_H_
