/*
 * Ties each request to a newly made shared object; drop() must cancel with it before letting it
 * go.
 */
#include "protocol/FacadeRequester.h"

#include "protocol/LvFacade.h"

void FacadeRequester::send(int32_t message, const FacadeRequest& record) {
    requester_ = std::make_shared<int>(message);
    LvFacade::sendMessage(message, requester_, &record);
}

void FacadeRequester::drop() {
    if (requester_) LvFacade::cancelMessageByDelegate(requester_);
    requester_.reset();
}
