#pragma once
// Response objects decide what of a reply the caller receives.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "kit/core/ImageData.h"
#include "kit/net/HttpClient.h"
#include "kit/net/NetError.h"

class Mini_TTURLRequest;

class Mini_TTURLResponse {
public:
    virtual ~Mini_TTURLResponse() = default;
    // request:processResponse:data: answers an error to turn the completion into a failure.
    virtual std::optional<kit::Error> request(const std::shared_ptr<Mini_TTURLRequest>& request,
                                              const kit::HttpResponseHead& response, const std::string& data) = 0;
};

// The whole body.
class Mini_TTURLDataResponse : public Mini_TTURLResponse {
public:
    std::optional<kit::Error> request(const std::shared_ptr<Mini_TTURLRequest>& request,
                                      const kit::HttpResponseHead& response, const std::string& data) override;
    const std::string& data() const { return _data; }

protected:
    std::string _data;
};

// The body decoded as a picture; nullptr when the bytes are no picture.
class Mini_TTURLImageResponse : public Mini_TTURLResponse {
public:
    std::optional<kit::Error> request(const std::shared_ptr<Mini_TTURLRequest>& request,
                                      const kit::HttpResponseHead& response, const std::string& data) override;
    std::shared_ptr<kit::ImageData> image() const { return _image; }

private:
    std::shared_ptr<kit::ImageData> _image;
};

// The body of a byte range, with the range the reply says it holds.
class Mini_TTURLRangeDataResponse : public Mini_TTURLDataResponse {
public:
    int32_t nRequestRangeStart() const { return _nRequestRangeStart; }
    void setNRequestRangeStart(int32_t v) { _nRequestRangeStart = v; }
    int32_t nRequestRangeEnd() const { return _nRequestRangeEnd; }
    void setNRequestRangeEnd(int32_t v) { _nRequestRangeEnd = v; }
    int32_t nContentLen() const { return _nContentLen; }
    void setNContentLen(int32_t v) { _nContentLen = v; }
    int32_t nRangeStart() const { return _nRangeStart; }
    void setNRangeStart(int32_t v) { _nRangeStart = v; }
    int32_t nRangeTotalSize() const { return _nRangeTotalSize; }
    void setNRangeTotalSize(int32_t v) { _nRangeTotalSize = v; }
    // The reply's HTTP status (0 before its head arrived), and whether it named its range: a
    // part's bytes may be trusted only when both say they are the bytes asked for.
    int32_t nStatusCode() const { return _nStatusCode; }
    void setNStatusCode(int32_t v) { _nStatusCode = v; }
    bool hasContentRange() const { return _hasContentRange; }
    // The "cookie" and "referer" request headers; nil sends none.
    const std::optional<std::string>& nCookieHeader() const { return _nCookieHeader; }
    void setNCookieHeader(std::optional<std::string> v) { _nCookieHeader = std::move(v); }
    const std::optional<std::string>& nHostHeader() const { return _nHostHeader; }
    void setNHostHeader(std::optional<std::string> v) { _nHostHeader = std::move(v); }

    // The "Range" header value for the requested bytes.
    std::string rangeHeaderValue() const;
    // Reads a "Content-Range" value ("bytes 0-24/3456789") into nRangeStart and
    // nRangeTotalSize and marks the range as named; a value of another form leaves all three
    // as they are.
    void readContentRange(const std::string& value);

private:
    int32_t _nRequestRangeStart = 0;
    int32_t _nRequestRangeEnd = -1;
    int32_t _nContentLen = 0;
    int32_t _nRangeStart = 0;
    int32_t _nRangeTotalSize = 0;
    int32_t _nStatusCode = 0;
    bool _hasContentRange = false;
    std::optional<std::string> _nCookieHeader;
    std::optional<std::string> _nHostHeader;
};
