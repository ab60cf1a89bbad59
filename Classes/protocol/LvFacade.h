#pragma once
// The front door of the XML protocol: a caller fills a request record, sends it with a message
// number and itself as delegate, and later hears the answer as a notification whose object is
// a MsgResponseData. The facade picks the action for the number, keeps it in its in-flight list
// while it runs and starts it. Main thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "kit/core/SharedInstance.h"
#include "protocol/FacadeRequest.h"

class CActionBase;

class LvFacade {
public:
    static LvFacade& SharedInstance();
    static void resetForTesting();

    // Dispatches by the message table. Numbers without a row are ignored: no action, no post.
    // The record is read before the call returns; nullptr passes no record.
    static void sendMessage(int32_t message, const std::shared_ptr<void>& delegate, const FacadeRequest* record);
    // Ends, without posting, every in-flight action of the delegate.
    static void cancelMessageByDelegate(const std::shared_ptr<void>& delegate);
    // Ends, without posting, the first in-flight action of that message and delegate.
    static void cancelMessage(int32_t message, const std::shared_ptr<void>& delegate);
    // Ends every in-flight action without posting.
    static void cancelAll();

    void appendUrlDeg(const std::shared_ptr<CActionBase>& action);
    // Removing an action that is not in the list does nothing.
    void removeUrlDeg(const CActionBase* action);
    static void removeUrlDegShared(const CActionBase* action) { SharedInstance().removeUrlDeg(action); }

    // The in-flight list.
    const std::vector<std::shared_ptr<CActionBase>>& messages() const { return messages_; }

private:
    template <class>
    friend class kit::SharedInstance;
    LvFacade() = default;

    std::vector<std::shared_ptr<CActionBase>> messages_;
};
