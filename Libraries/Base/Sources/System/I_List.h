#pragma once

#include <memory>

// A walk over a list of item pointers.
template <typename T>
class I_Iterator {
public:
    virtual ~I_Iterator() = default;

    virtual void First() = 0;
    virtual void Next() = 0;
    virtual bool IsDone() const = 0;
    // Valid only while IsDone() is false.
    virtual T* Current() const = 0;
};

// A list of item pointers.
template <typename T>
class I_List {
public:
    virtual ~I_List() = default;

    virtual void Add(T* item) = 0;
    virtual void AddLast(T* item) = 0;
    virtual void Remove(T* item) = 0;
    // Already positioned on the first item.
    virtual std::unique_ptr<I_Iterator<T>> CreateIterator() = 0;
    virtual bool Contains(T* item) = 0;
    virtual void Clear() = 0;
};
