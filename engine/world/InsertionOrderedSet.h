#pragma once

#include <cstddef>
#include <list>
#include <unordered_map>

namespace grelt {

// A hash set that iterates in insertion order, so that whatever walks it
// (the game over tagged entities, scripts over tags) behaves the same on
// every run. Insert, erase and look-up are constant time on average.
template <class T, class Hash = std::hash<T>>
class InsertionOrderedSet {
public:
    using const_iterator = typename std::list<T>::const_iterator;

    // False when the value was already present.
    bool insert(const T& value) {
        if (index_.count(value) != 0) {
            return false;
        }
        order_.push_back(value);
        index_.emplace(value, std::prev(order_.end()));
        return true;
    }

    bool erase(const T& value) {
        auto it = index_.find(value);
        if (it == index_.end()) {
            return false;
        }
        order_.erase(it->second);
        index_.erase(it);
        return true;
    }

    bool contains(const T& value) const { return index_.count(value) != 0; }
    std::size_t size() const { return order_.size(); }
    bool empty() const { return order_.empty(); }
    const_iterator begin() const { return order_.begin(); }
    const_iterator end() const { return order_.end(); }

private:
    std::list<T> order_;
    std::unordered_map<T, typename std::list<T>::iterator, Hash> index_;
};

}  // namespace grelt
