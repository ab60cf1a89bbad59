#pragma once
// The feedback post of the protocol's root address: a plain-text body of form fields,
// "feedinfo=...&uid=...&time=...&type=...&platform=...&subplatform=...&version=...&env=...&mobile=...",
// each value percent-encoded as a form value. The service answers "ok" to a body whose nine
// fields come in that order and decode, and 400 otherwise; the request log keeps the body.
// No state: any thread.
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace lirvo::service {

using FormFields = std::vector<std::pair<std::string, std::string>>;

inline constexpr const char* kFeedbackFields[] = {"feedinfo", "uid",     "time", "type",  "platform",
                                                  "subplatform", "version", "env",  "mobile"};

// Whether a body posted to the root address is a feedback post rather than an XML request.
bool isFeedbackBody(const std::string& body);
// The fields of a form body in order, names and values decoded ("+" is a blank, %XX a byte);
// nullopt when a field has no "=" or an escape is broken.
std::optional<FormFields> decodeForm(const std::string& body);
// The decoded fields when the body is a well-formed feedback post (the nine names in order).
std::optional<FormFields> decodeFeedback(const std::string& body);

}  // namespace lirvo::service
