#pragma once
// One registered login listener, held without retaining it.
#include <any>
#include <memory>

#include "account/UserLoginDelegate.h"

class LoginDelegateHolder {
public:
    explicit LoginDelegateHolder(std::weak_ptr<UserLoginDelegate> d = {}) : delegate_(std::move(d)) {}

    std::shared_ptr<UserLoginDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<UserLoginDelegate> d) { delegate_ = std::move(d); }
    // Any object the registrant wants kept with the listener; the manager leaves it empty.
    const std::any& data() const { return data_; }
    void setData(std::any v) { data_ = std::move(v); }

    bool isGone() const { return delegate_.expired(); }

private:
    std::weak_ptr<UserLoginDelegate> delegate_;
    std::any data_;
};
