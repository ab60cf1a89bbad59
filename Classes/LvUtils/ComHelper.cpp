/*
 * Takes hosts out of addresses and checks them against a configurable domain, resolves names to IP
 * text, measures and cuts UTF-8 text by display width, and turns result codes into messages. The
 * address check goes through getHostFromUrl before it compares domains. Cutting measures with
 * unicodeLengthOfString, so both agree on what a width is. The domain string is state shared
 * between calls, and a mutex guards its reads and writes.
 */
#include "LvUtils/ComHelper.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <mutex>

#include "kit/core/Log.h"
#include "kit/core/Utf16.h"
#include "protocol/NetStatusManager.h"

void log_assertion_failure(const char* file, const char* function, long line) {
    // Null names are replaced first, since "%s" must not be given a null pointer.
    kit::log::error("*** Assertion failure in (%s, %s:%ld).", function ? function : "(null)", file ? file : "(null)",
                    line);
}

namespace {
std::mutex gDomainMutex;
// Callers hold gDomainMutex while they use the reference. The string is never destroyed, so code
// running during process exit can still read it.
std::string& domainSlot() {
    static auto* s = new std::string("lirvo.com");
    return *s;
}

// Halves of display width of one UTF-8 text: an ASCII character is one half, every other UTF-16
// unit two. Characters are walked as the kit's UTF-16 helpers walk them, so widths and prefixes agree.
int halvesOf(const std::string& s) {
    int halves = 0;
    for (size_t i = 0; i < s.size();) {
        size_t bytes = kit::utf8CharBytes(s, i);
        // A four-byte UTF-8 character is a surrogate pair in UTF-16, two units of two halves each,
        // hence 4.
        halves += static_cast<unsigned char>(s[i]) < 0x80 ? 1 : bytes == 4 ? 4 : 2;
        i += bytes;
    }
    return halves;
}
}  // namespace

std::optional<std::string> ComHelper::getHostFromUrl(const std::optional<std::string>& url) {
    if (!url) return std::nullopt;
    std::string rest = *url;
    for (const char* prefix : {"http://", "https://"}) {
        std::string p(prefix);
        if (rest.compare(0, p.size(), p) == 0) {
            rest.erase(0, p.size());
            break;
        }
    }
    auto slash = rest.find('/');
    return slash == std::string::npos ? rest : rest.substr(0, slash);
}

std::string ComHelper::getIpAddressFromHost(const std::optional<std::string>& host) {
    if (!host || !NetStatusManager::sharedNetStatusManager().IsEnableInternet()) return {};
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // One socket type keeps the resolver from listing the same address once per type.
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_CANONNAME;
    addrinfo* list = nullptr;
    if (host->empty() || getaddrinfo(host->c_str(), nullptr, &hints, &list) != 0 || !list) {
        if (list) freeaddrinfo(list);
        return "0.0.0.0";
    }
    kit::log::debug("official hostname:%s", list->ai_canonname ? list->ai_canonname : host->c_str());
    std::string last;
    // Each pass overwrites the result, so the last entry wins. An entry of another family ends the
    // walk with "", and the list is freed on that path too.
    for (addrinfo* a = list; a; a = a->ai_next) {
        char text[INET6_ADDRSTRLEN] = {};
        const void* bytes = nullptr;
        if (a->ai_family == AF_INET)
            bytes = &reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr;
        else if (a->ai_family == AF_INET6)
            bytes = &reinterpret_cast<const sockaddr_in6*>(a->ai_addr)->sin6_addr;
        if (!bytes || !inet_ntop(a->ai_family, bytes, text, sizeof text)) {
            kit::log::debug("unknown address type");
            freeaddrinfo(list);
            return {};
        }
        kit::log::debug("address:%s", text);
        last = text;
    }
    freeaddrinfo(list);
    return last;
}

std::string ComHelper::lirvoDomain() {
    std::lock_guard lock(gDomainMutex);
    // The copy is made while the lock is held, so a later setLirvoDomain cannot change what the
    // caller got.
    return domainSlot();
}

void ComHelper::setLirvoDomain(std::string domain) {
    std::lock_guard lock(gDomainMutex);
    domainSlot() = std::move(domain);
}

bool ComHelper::isValidLirvoAddress(const std::optional<std::string>& url) {
    if (!url || *url == "about:blank") return true;
    std::string host = getHostFromUrl(url).value_or("");
    // The suffix test reads the name only, not the port.
    if (auto colon = host.rfind(':'); colon != std::string::npos && host.find(']') == std::string::npos)
        host.erase(colon);
    // The leading dot demands a subdomain: "a.lirvo.com" matches at 1, and 1 + 10 equals its
    // length of 11, while "lirvo.com" and "xlirvo.com" do not match.
    std::string suffix = "." + lirvoDomain();
    auto pos = host.rfind(suffix);
    if (pos == std::string::npos) return false;
    return pos + suffix.size() == host.size();
}

std::string ComHelper::GetEmpty(int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += "--";
    return out;
}

// Halves are rounded up: "abc" is 3 halves and gives 2.
int ComHelper::unicodeLengthOfString(const std::string& text) { return (halvesOf(text) + 1) / 2; }

std::string ComHelper::leftStringByUnicodeLength(const std::string& text, int width) {
    if (width <= 0) return {};
    size_t total = kit::utf16Length(text);
    // A UTF-16 unit is at most two halves wide, so the first `width` units always fit and the
    // search can start there. For "ab中" and width 2 it starts at "ab" (width 1), then takes "中" as
    // well, since 4 halves make exactly 2.
    size_t units = std::min(total, static_cast<size_t>(width));
    std::string best = kit::utf16Prefix(text, units);
    while (units < total) {
        std::string next = kit::utf16Prefix(text, units + 1);
        // One more unit that adds no bytes has split a pair, so both of its units are taken
        // together.
        if (next.size() == best.size()) next = kit::utf16Prefix(text, units + 2);  // a surrogate pair
        if (unicodeLengthOfString(next) > width) break;
        units = kit::utf16Length(next);
        best = std::move(next);
    }
    return best;
}

std::string ComHelper::getDefaultWorkResultDescription(int code) {
    switch (code) {
        case 0: return "没有错误";
        case 1: return "解析异常";
        case 2: return "网络不可用";
        case 3: return "网络超时";
        case 4: return "网络链接错误";
        case 5: return "建立连接错误";
        case 6: return "ip限制错误";
        default: return "未知的错误";
    }
}

std::string ComHelper::getDefaultRetStateDescription(int code) { return std::to_string(code); }

bool ComHelper::isValidName(const std::optional<std::string>& name) {
    if (!name) return false;
    // Bytes are compared one by one, so a full-width space counts as content. An empty name is not
    // valid.
    for (char c : *name)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return true;
    return false;
}
