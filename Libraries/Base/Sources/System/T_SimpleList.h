#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_set>

#include "Log/ZelLog.h"
#include "System/I_List.h"

template <typename T>
class T_SimpleListIterator;

// A doubly linked list of item pointers. An owning list deletes an item when
// its node goes; a thread-safe list serialises every single operation (a walk
// as a whole is not atomic). Both choices are fixed at construction.
//
// An owning list holds each item once: deleting on removal would otherwise
// free an item that another node still points to.
template <typename T>
class T_SimpleList : public I_List<T> {
public:
    constexpr T_SimpleList(bool ownsItems, bool threadSafe) noexcept
        : ownsItems_(ownsItems)
        , threadSafe_(threadSafe)
    {
    }

    // Items added while the list is being destroyed (by an item's destructor)
    // are not reached.
    ~T_SimpleList() override { RemoveAll(false); }

    T_SimpleList(const T_SimpleList&) = delete;
    T_SimpleList& operator=(const T_SimpleList&) = delete;

    void Add(T* item) override
    {
        std::unique_lock<std::mutex> lock = Lock();
        const bool tracked = ownsItems_ && item != nullptr;
        if (tracked && owned_ != nullptr && owned_->contains(item)) {
            ZEL_LOG_ERROR("Owning list already holds item %p: not added again", static_cast<const void*>(item));
            return;
        }
        auto allocated = std::make_unique<Node>(Node{item, tail_, nullptr});
        if (tracked) {
            if (owned_ == nullptr) {
                owned_ = std::make_unique<std::unordered_set<const T*>>();
            }
            owned_->insert(item);
        }
        Node* node = allocated.release();
        if (tail_ == nullptr) {
            head_ = node;
        } else {
            tail_->next = node;
        }
        tail_ = node;
        ++count_;
    }

    void AddLast(T* item) override { Add(item); }

    void Remove(T* item) override
    {
        std::unique_lock<std::mutex> lock = Lock();
        if (Node* node = FindNode(item)) {
            RemoveNode(node);
        }
    }

    std::unique_ptr<I_Iterator<T>> CreateIterator() override;

    bool Contains(T* item) override
    {
        std::unique_lock<std::mutex> lock = Lock();
        return FindNode(item) != nullptr;
    }

    void Clear() override { RemoveAll(false); }

    // Removes every node, walking from the tail when fromTail is true (owned
    // items are deleted in walk order). Items added by an item's destructor
    // during the walk stay in the list.
    virtual void RemoveAll(bool fromTail)
    {
        std::unique_lock<std::mutex> lock = Lock();
        Node* node = fromTail ? tail_ : head_;
        while (node != nullptr) {
            Node* following = fromTail ? node->previous : node->next;
            RemoveNode(node);
            node = following;
        }
    }

    int32_t GetCount() const
    {
        std::unique_lock<std::mutex> lock = Lock();
        return count_;
    }

protected:
    // Takes the first node holding item out of the list without deleting the
    // item. Returns whether there was one.
    bool Detach(T* item)
    {
        std::unique_lock<std::mutex> lock = Lock();
        Node* node = FindNode(item);
        if (node == nullptr) {
            return false;
        }
        Unlink(node);
        return true;
    }

private:
    friend class T_SimpleListIterator<T>;

    struct Node {
        T* item;
        Node* previous;
        Node* next;
    };

    std::unique_lock<std::mutex> Lock() const
    {
        return threadSafe_ ? std::unique_lock<std::mutex>(mutex_) : std::unique_lock<std::mutex>();
    }

    Node* FindNode(T* item) const
    {
        for (Node* node = head_; node != nullptr; node = node->next) {
            if (node->item == item) {
                return node;
            }
        }
        return nullptr;
    }

    void Unlink(Node* node)
    {
        if (node->previous == nullptr) {
            head_ = node->next;
        } else {
            node->previous->next = node->next;
        }
        if (node->next == nullptr) {
            tail_ = node->previous;
        } else {
            node->next->previous = node->previous;
        }
        --count_;
        if (ownsItems_ && node->item != nullptr && owned_ != nullptr) {
            owned_->erase(node->item);
        }
        delete node;
    }

    // The list is consistent again before the item's destructor runs, so that
    // destructor may add to this list (a singleton created during exit does).
    void RemoveNode(Node* node)
    {
        T* item = node->item;
        Unlink(node);
        if (ownsItems_ && item != nullptr) {
            delete item;
        }
    }

    Node* head_ = nullptr;
    Node* tail_ = nullptr;
    const bool ownsItems_;
    int32_t count_ = 0;
    const bool threadSafe_;
    // The items of an owning list, so refusing a second add costs no walk.
    std::unique_ptr<std::unordered_set<const T*>> owned_;
    mutable std::mutex mutex_;
};

// Walks a T_SimpleList from the head (or from the tail when backward). It
// knows the following node before the caller sees the current item, so the
// caller may Remove the current item and then call Next. Removing the
// following node, or clearing the list, during the walk invalidates it.
template <typename T>
class T_SimpleListIterator : public I_Iterator<T> {
public:
    explicit T_SimpleListIterator(T_SimpleList<T>& list, bool backward = false)
        : list_(list)
        , backward_(backward)
    {
        First();
    }

    void First() override
    {
        std::unique_lock<std::mutex> lock = list_.Lock();
        current_ = backward_ ? list_.tail_ : list_.head_;
        following_ = Following(current_);
    }

    void Next() override
    {
        std::unique_lock<std::mutex> lock = list_.Lock();
        current_ = following_;
        following_ = Following(current_);
    }

    bool IsDone() const override { return current_ == nullptr; }

    T* Current() const override { return current_->item; }

private:
    using Node = typename T_SimpleList<T>::Node;

    Node* Following(Node* node) const
    {
        if (node == nullptr) {
            return nullptr;
        }
        return backward_ ? node->previous : node->next;
    }

    T_SimpleList<T>& list_;
    Node* current_ = nullptr;
    Node* following_ = nullptr;
    const bool backward_;
};

template <typename T>
std::unique_ptr<I_Iterator<T>> T_SimpleList<T>::CreateIterator()
{
    return std::make_unique<T_SimpleListIterator<T>>(*this);
}
