#pragma once
// The dedication listeners' protocol: every answer the dedication manager completes, whatever
// its kind; each listener picks what concerns it by the record's request type.
#include "account/OrderSongInfo.h"

class OrderSongDelegate {
public:
    virtual ~OrderSongDelegate() = default;
    // The answered record, or nil when the reply yielded none.
    virtual void handleResut(const OrderSongInfoPtr& info) = 0;
};
