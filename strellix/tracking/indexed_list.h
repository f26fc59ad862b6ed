// A list in insertion order with a hash index on one key field of its records: appending,
// finding the first or the last record with a key, and removing a found record take the same
// time whatever the length of the list. Records with equal keys may coexist; they are chained
// in insertion order, so "the first from the front" is the head of the key's chain.
//
// Nodes of removed records are kept for reuse (up to kSpareNodes), so a list whose length
// stays about the same allocates nothing for its nodes.
//
// Thread safety: none; the owner guards it.
#ifndef STRELLIX_TRACKING_INDEXED_LIST_H_
#define STRELLIX_TRACKING_INDEXED_LIST_H_

#include <cstddef>
#include <unordered_map>

namespace strellix {

template <class Record, class Key, Key Record::*kKey>
class IndexedList {
public:
    struct Node {
        Record record;
        Node* prev = nullptr;      // in the list
        Node* next = nullptr;      // in the list
        Node* prevSame = nullptr;  // in the chain of its key
        Node* nextSame = nullptr;  // in the chain of its key
    };

    IndexedList() = default;
    ~IndexedList() {
        Clear();
        while (spare_ != nullptr) {
            Node* node = spare_;
            spare_ = node->next;
            delete node;
        }
    }
    IndexedList(const IndexedList&) = delete;
    IndexedList& operator=(const IndexedList&) = delete;

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    Node* front() const { return head_; }

    void PushBack(const Record& record) {
        Node* node = NewNode(record);
        node->prev = tail_;
        if (tail_ != nullptr) {
            tail_->next = node;
        } else {
            head_ = node;
        }
        tail_ = node;
        ++size_;

        Chain& chain = index_[record.*kKey];
        node->prevSame = chain.last;
        if (chain.last != nullptr) {
            chain.last->nextSame = node;
        } else {
            chain.first = node;
        }
        chain.last = node;
    }

    // The oldest and the newest record with `key`; nullptr when there is none.
    Node* FindFirst(const Key& key) const {
        auto it = index_.find(key);
        return it == index_.end() ? nullptr : it->second.first;
    }
    Node* FindLast(const Key& key) const {
        auto it = index_.find(key);
        return it == index_.end() ? nullptr : it->second.last;
    }

    // Removes `node`, which must be in this list.
    void Erase(Node* node) {
        if (node->prev != nullptr) {
            node->prev->next = node->next;
        } else {
            head_ = node->next;
        }
        if (node->next != nullptr) {
            node->next->prev = node->prev;
        } else {
            tail_ = node->prev;
        }
        --size_;

        if (node->prevSame == nullptr && node->nextSame == nullptr) {
            index_.erase(node->record.*kKey);
        } else {
            Chain& chain = index_.find(node->record.*kKey)->second;
            if (node->prevSame != nullptr) {
                node->prevSame->nextSame = node->nextSame;
            } else {
                chain.first = node->nextSame;
            }
            if (node->nextSame != nullptr) {
                node->nextSame->prevSame = node->prevSame;
            } else {
                chain.last = node->prevSame;
            }
        }
        Recycle(node);
    }

    void Clear() {
        while (head_ != nullptr) {
            Node* node = head_;
            head_ = node->next;
            delete node;
        }
        tail_ = nullptr;
        size_ = 0;
        index_.clear();
    }

    template <class Visit>
    void ForEach(Visit visit) const {
        for (const Node* node = head_; node != nullptr; node = node->next) visit(node->record);
    }

private:
    static constexpr size_t kSpareNodes = 4096;

    struct Chain {
        Node* first = nullptr;
        Node* last = nullptr;
    };

    Node* NewNode(const Record& record) {
        Node* node = spare_;
        if (node != nullptr) {
            spare_ = node->next;
            --spareCount_;
            *node = Node();
        } else {
            node = new Node();
        }
        node->record = record;
        return node;
    }

    void Recycle(Node* node) {
        if (spareCount_ >= kSpareNodes) {
            delete node;
            return;
        }
        node->next = spare_;
        spare_ = node;
        ++spareCount_;
    }

    Node* head_ = nullptr;
    Node* tail_ = nullptr;
    size_t size_ = 0;
    std::unordered_map<Key, Chain> index_;
    Node* spare_ = nullptr;  // removed nodes kept for reuse, linked through `next`
    size_t spareCount_ = 0;
};

}  // namespace strellix

#endif  // STRELLIX_TRACKING_INDEXED_LIST_H_
