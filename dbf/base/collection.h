#pragma once
// TdzCollection: a list of pointers that owns its items and frees them through FreeItem when they
// are removed or cleared.
//
// What freeing means is the Release policy rather than an overridden virtual: the list frees its
// items from its own destructor, where a subclass's override would no longer be called. A list
// that does not own its items (the open-file list) passes a Release that does nothing.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

template <typename T, typename Release = std::default_delete<T>>
class TdzCollection {
public:
    TdzCollection() = default;
    TdzCollection(const TdzCollection&) = delete;
    TdzCollection& operator=(const TdzCollection&) = delete;
    ~TdzCollection() { FreeAll(); }

    void Add(T* item) { items_.push_back(item); }
    // Puts the item before the one at index; an index at or past the end appends it.
    void Insert(std::int32_t index, T* item) {
        const std::size_t at = index < 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(index), items_.size());
        items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(at), item);
    }
    std::int32_t Count() const { return static_cast<std::int32_t>(items_.size()); }
    T* Items(std::int32_t index) const { return items_.at(index); }
    // -1 when the item is not in the list.
    std::int32_t IndexOf(const T* item) const {
        const auto found = std::find(items_.begin(), items_.end(), item);
        return found == items_.end() ? -1 : static_cast<std::int32_t>(found - items_.begin());
    }

    // Frees the item, when it is not null.
    void FreeItem(T* item) {
        if (item != nullptr) {
            release_(item);
        }
    }
    // Takes the item's entry (found by identity) out of the list, then frees the item. An item that
    // is not in the list is not the list's to free and stays as it is.
    void RemoveItem(T* item) {
        const auto found = std::find(items_.begin(), items_.end(), item);
        if (found != items_.end()) {
            items_.erase(found);
            FreeItem(item);
        }
    }
    // Frees every item from first to last and empties the list.
    void FreeAll() {
        for (T* item : items_) {
            FreeItem(item);
        }
        items_.clear();
    }

    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    std::vector<T*> items_;
    [[no_unique_address]] Release release_;
};
