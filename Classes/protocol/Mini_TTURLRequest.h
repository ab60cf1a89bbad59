#pragma once
// One HTTP exchange with the service's servers: the caller fills it, gives it a response object
// and delegates, and sends it through the shared request queue.
#include <any>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "protocol/Mini_TTURLRequestDelegate.h"
#include "protocol/Mini_TTURLResponse.h"

class Mini_TTURLRequest : public std::enable_shared_from_this<Mini_TTURLRequest> {
public:
    static constexpr const char* kMultipartBoundary = "0s9mqSsn5nXZtZfqNwpfWbPgBmFYoXzfm_EUCKdsi9b6b";

    static std::shared_ptr<Mini_TTURLRequest> request();
    static std::shared_ptr<Mini_TTURLRequest> requestWithURL(const std::string& url,
                                                             const std::weak_ptr<Mini_TTURLRequestDelegate>& delegate);
    Mini_TTURLRequest() = default;
    Mini_TTURLRequest(const Mini_TTURLRequest&) = delete;
    Mini_TTURLRequest& operator=(const Mini_TTURLRequest&) = delete;

    // Hands the request to the shared queue; always answers false.
    bool send();
    void cancel();

    const std::string& url() const { return _url; }
    void setUrl(const std::string& url) { _url = url; }
    // nil leaves the default (GET).
    const std::optional<std::string>& httpMethod() const { return _httpMethod; }
    void setHttpMethod(std::optional<std::string> m) { _httpMethod = std::move(m); }
    // The set body, or for a POST without one the generated multipart body.
    std::optional<std::string> httpBody();
    void setHttpBody(std::optional<std::string> body) { _httpBody = std::move(body); }
    // The set type, or for a POST without one the multipart type.
    std::optional<std::string> contentType() const;
    void setContentType(std::optional<std::string> t) { _contentType = std::move(t); }
    // Form parameters of a generated multipart body: text (std::string) or pictures
    // (std::shared_ptr<kit::ImageData>).
    std::map<std::string, std::any>& parameters() { return _parameters; }

    // Delegates are not kept alive by their request.
    std::vector<std::shared_ptr<Mini_TTURLRequestDelegate>> delegates() const;
    void addDelegate(const std::weak_ptr<Mini_TTURLRequestDelegate>& delegate);
    bool hasDelegate(const Mini_TTURLRequestDelegate* delegate) const;

    const std::shared_ptr<Mini_TTURLResponse>& response() const { return _response; }
    void setResponse(std::shared_ptr<Mini_TTURLResponse> r) { _response = std::move(r); }

    int32_t cachePolicy() const { return _cachePolicy; }
    void setCachePolicy(int32_t p) { _cachePolicy = p; }
    double cacheExpirationAge() const { return _cacheExpirationAge; }
    void setCacheExpirationAge(double a) { _cacheExpirationAge = a; }
    // The loader key, computed on first read.
    const std::string& cacheKey();
    // Wall time (ms since 1970) of the last successful load; 0 before.
    int64_t timestamp() const { return _timestamp; }
    void setTimestamp(int64_t t) { _timestamp = t; }
    const std::any& userInfo() const { return _userInfo; }
    void setUserInfo(std::any info) { _userInfo = std::move(info); }
    bool isLoading() const { return _isLoading; }
    void setIsLoading(bool v) { _isLoading = v; }
    bool shouldHandleCookies() const { return _shouldHandleCookies; }
    void setShouldHandleCookies(bool v) { _shouldHandleCookies = v; }
    bool respondedFromCache() const { return _respondedFromCache; }
    uint32_t uin() const { return _uin; }
    void setUin(uint32_t v) { _uin = v; }

    std::string description() const { return "<Mini_TTURLRequest " + _url + ">"; }

private:
    std::string generateCacheKey();
    std::string generatePostBody();

    std::string _url;
    std::optional<std::string> _httpMethod;
    std::optional<std::string> _httpBody;
    std::map<std::string, std::any> _parameters;
    std::optional<std::string> _contentType;
    std::vector<std::weak_ptr<Mini_TTURLRequestDelegate>> _delegates;
    std::shared_ptr<Mini_TTURLResponse> _response;
    int32_t _cachePolicy = 7;
    double _cacheExpirationAge = 0;
    std::string _cacheKey;
    int64_t _timestamp = 0;
    std::any _userInfo;
    bool _isLoading = false;
    bool _shouldHandleCookies = true;
    bool _respondedFromCache = false;
    uint32_t _uin = 0;
};
