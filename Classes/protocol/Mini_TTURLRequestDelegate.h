#pragma once
// What a request tells its delegates. Every method is optional.
#include <memory>
#include <string>

#include "kit/net/NetError.h"

class Mini_TTURLRequest;

class Mini_TTURLRequestDelegate {
public:
    virtual ~Mini_TTURLRequestDelegate() = default;
    // The request was handed to the queue.
    virtual void requestDidStartLoad(const std::shared_ptr<Mini_TTURLRequest>&) {}
    // One chunk of the body (not the body so far).
    virtual void requestDidRecvData(const std::shared_ptr<Mini_TTURLRequest>&, const std::string&) {}
    // The body is complete and the response object has processed it.
    virtual void requestDidFinishLoad(const std::shared_ptr<Mini_TTURLRequest>&) {}
    // request:didFailLoadWithError:
    virtual void request(const std::shared_ptr<Mini_TTURLRequest>&, const kit::Error&) {}
    virtual void requestDidCancelLoad(const std::shared_ptr<Mini_TTURLRequest>&) {}
};
