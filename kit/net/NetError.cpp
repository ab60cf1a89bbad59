/*
 * Translates the kind of a failed HTTP exchange into a URL-domain code and carries the message
 * over.
 */
#include "kit/net/NetError.h"

#include <curl/curl.h>

namespace kit {

Error urlErrorFrom(const HttpError& e) {
    long code = kURLErrorNetworkConnectionLost;
    switch (e.kind) {
        case HttpErrorKind::BadAddress: code = kURLErrorBadURL; break;
        case HttpErrorKind::HostNotFound: code = kURLErrorCannotFindHost; break;
        case HttpErrorKind::TimedOut: code = kURLErrorTimedOut; break;
        case HttpErrorKind::Other:
            // Any curl code but a failed connect counts as a lost connection.
            code = e.curlCode == CURLE_COULDNT_CONNECT ? kURLErrorCannotConnectToHost : kURLErrorNetworkConnectionLost;
            break;
    }
    return Error{kURLErrorDomain, code, e.message};
}

}  // namespace kit
