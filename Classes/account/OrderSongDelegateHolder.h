/*
 * Wraps a weak pointer to one listener: delegate() gives an owning pointer that keeps the listener
 * alive during a call, or null once it has been destroyed.
 */
#pragma once
// One registered dedication listener, held without retaining it.
#include <memory>

#include "account/OrderSongDelegate.h"

class OrderSongDelegateHolder {
public:
    explicit OrderSongDelegateHolder(std::weak_ptr<OrderSongDelegate> d = {}) : delegate_(std::move(d)) {}

    std::shared_ptr<OrderSongDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<OrderSongDelegate> d) { delegate_ = std::move(d); }
    bool isGone() const { return delegate_.expired(); }

private:
    std::weak_ptr<OrderSongDelegate> delegate_;
};
