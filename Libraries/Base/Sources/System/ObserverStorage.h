#pragma once

#include <cstddef>
#include <stdexcept>

#include <boost/container/small_vector.hpp>
#include <boost/container/static_vector.hpp>

class Observer;

// Containers for the observer lists, kept inside the observable for the usual
// sizes. A fixed vector holds exactly N observers; a small vector holds N
// inside and moves to the heap beyond that.
template <std::size_t N>
using ObserverFixedVector = boost::container::static_vector<Observer*, N>;

template <std::size_t N>
using ObserverSmallVector = boost::container::small_vector<Observer*, N>;

namespace ObserverStorage {

// Appends in registration order; a full fixed vector refuses and keeps what it has.
template <typename V>
void Append(V& observers, Observer* observer)
{
    if (observers.size() >= observers.max_size()) {
        throw std::length_error("observer list is full");
    }
    observers.push_back(observer);
}

// Removes the first occurrence, keeping the order of the others.
template <typename V>
void RemoveFirst(V& observers, Observer* observer)
{
    for (auto it = observers.begin(); it != observers.end(); ++it) {
        if (*it == observer) {
            observers.erase(it);
            return;
        }
    }
}

} // namespace ObserverStorage
