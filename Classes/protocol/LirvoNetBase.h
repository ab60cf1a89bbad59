#pragma once
// One HTTP exchange of a protocol object: a POST of its body (through the keep-alive proxy host,
// the address's own host in the "host" header) or a GET, with a 10 s time-out, the reply body
// gathered as it arrives. Main thread: it is started, called back and released there.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "kit/net/HttpClient.h"

class LirvoNetBase;

class LirvoNetBaseDelegate {
public:
    virtual ~LirvoNetBaseDelegate() = default;
    virtual void netBaseDidFinishLoading(LirvoNetBase& net) = 0;
    // didFailWithError: one of LirvoNetBase's failure codes.
    virtual void netBase(LirvoNetBase& net, int32_t didFailWithError) = 0;
    virtual void netBase(LirvoNetBase& /*net*/, const kit::HttpResponseHead& /*didReceiveResponse*/) {}
    virtual void netBase(LirvoNetBase& /*net*/, std::string_view /*didReceiveData*/) {}
};

class LirvoNetBase : public std::enable_shared_from_this<LirvoNetBase> {
public:
    // Failure codes.
    static constexpr int32_t kErrorNoNetwork = 0;
    static constexpr int32_t kErrorHttpFailed = 1;
    static constexpr int32_t kErrorNoRequest = 2;
    static constexpr double kTimeout = 10.0;
    static constexpr double kErrorDelay = 1.0;
    // A reply past this size fails the exchange as a failed HTTP exchange.
    static constexpr size_t kMaxReplyBytes = 4 * 1024 * 1024;

    // body nil: a GET.
    static std::shared_ptr<LirvoNetBase> initNetBaseWithURL(std::string url, std::optional<std::string> postData);
    ~LirvoNetBase();

    void startConnection();
    // Drops the request's callbacks and cancels it.
    void cancelConnection();
    // Hands the code to the delegate's failure callback.
    void fireError(int32_t code);
    void netThreadFun() {}

    const std::optional<std::string>& receivedData() const { return receivedData_; }
    const std::string& baseURL() const { return baseURL_; }
    const std::optional<std::string>& basePostData() const { return basePostData_; }
    std::shared_ptr<LirvoNetBaseDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<LirvoNetBaseDelegate> d) { delegate_ = std::move(d); }
    const std::shared_ptr<kit::HttpTask>& request() const { return request_; }
    bool useKeepAliveAgent() const { return useKeepAliveAgent_; }

private:
    LirvoNetBase(std::string url, std::optional<std::string> postData)
        : baseURL_(std::move(url)), basePostData_(std::move(postData)) {}
    void fireErrorLater(int32_t code);
    void onResponse(const kit::HttpResponseHead& head);
    void onData(std::string_view chunk);
    void onFinish();
    void onFail();

    std::optional<std::string> receivedData_;
    std::string baseURL_;
    std::optional<std::string> basePostData_;
    std::weak_ptr<LirvoNetBaseDelegate> delegate_;
    std::shared_ptr<kit::HttpTask> request_;
    bool useKeepAliveAgent_ = false;
};
