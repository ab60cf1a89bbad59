#pragma once
// Small shared helpers: address parsing, text measures, result-code texts and the assertion
// logger. (The colour, label and view factories live with the UI kit.)
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

// Logs "*** Assertion failure in (function, file:line)." just before an assertion stops the
// process. Assertions guard programming errors only.
void log_assertion_failure(const char* file, const char* function, long line);

// Asserts a programming-error condition: logs through log_assertion_failure and stops.
#define LV_ASSERT(cond)                                          \
    do {                                                         \
        if (!(cond)) {                                           \
            log_assertion_failure(__FILE__, __func__, __LINE__); \
            std::abort();                                        \
        }                                                        \
    } while (0)

class ComHelper {
public:
    // The host part of an address: the "http://" or "https://" prefix dropped, then the text
    // before the first "/". The port stays ("host:port"). Other schemes are not dropped.
    static std::optional<std::string> getHostFromUrl(const std::optional<std::string>& url);
    // The text of the last address a host name resolves to: "" without a network or for nil,
    // "0.0.0.0" when the name does not resolve. Blocks while the name is looked up.
    static std::string getIpAddressFromHost(const std::optional<std::string>& host);
    // YES for "about:blank", for nil, and for a host ending with "." + the service's domain.
    static bool isValidLirvoAddress(const std::optional<std::string>& url);
    // The service's domain (a setting; "lirvo.com" unless set).
    static std::string lirvoDomain();
    static void setLirvoDomain(std::string domain);

    // count copies of "--".
    static std::string GetEmpty(int count);
    // Display width in double-width units: non-ASCII UTF-16 units count two halves.
    static int unicodeLengthOfString(const std::string& text);
    // The longest prefix whose display width is not above `width`.
    static std::string leftStringByUnicodeLength(const std::string& text, int width);
    static std::string getDefaultWorkResultDescription(int code);
    static std::string getDefaultRetStateDescription(int code);
    // YES when something other than blanks, tabs and line ends remains.
    static bool isValidName(const std::optional<std::string>& name);
};
