#pragma once
// The records' lists that stay nil until their first element: a reader tells "none answered"
// from "answered empty".
#include <optional>
#include <vector>

template <class T>
using LazyList = std::optional<std::vector<T>>;

// Appends, creating the list (with room for 4) on first use.
template <class T>
void lazyAppend(LazyList<T>& list, T item) {
    if (!list) {
        list.emplace();
        list->reserve(4);
    }
    list->push_back(std::move(item));
}
