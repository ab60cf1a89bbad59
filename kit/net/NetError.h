#pragma once
// Errors of network work as the system reads them: a domain and a code. The URL domain's codes
// are those the system's request layer and players compare against.
#include <string>

#include "kit/net/HttpClient.h"

namespace kit {

inline constexpr const char* kURLErrorDomain = "NSURLErrorDomain";
inline constexpr const char* kCocoaErrorDomain = "NSCocoaErrorDomain";

enum URLErrorCode : long {
    kURLErrorBadURL = -1000,
    kURLErrorTimedOut = -1001,
    kURLErrorCannotFindHost = -1003,
    kURLErrorCannotConnectToHost = -1004,
    kURLErrorNetworkConnectionLost = -1005,
    kURLErrorDataLengthExceedsMaximum = -1103,
};
inline constexpr long kCocoaErrorFileReadNoSuchFile = 260;

struct Error {
    std::string domain;
    long code = 0;
    std::string message;

    bool is(const char* d, long c) const { return domain == d && code == c; }
};

// The URL-domain error for a failed HTTP exchange.
Error urlErrorFrom(const HttpError& e);

}  // namespace kit
