/*
 * Decodes a form-encoded post body and accepts it as feedback only when its field names match a
 * fixed list in order. The prefix test comes first, then the body is cut at "&" and "=" and both
 * halves of each field are decoded; one bad field rejects the whole body.
 */
#include "service/Feedback.h"

#include <iterator>

namespace lirvo::service {
namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::optional<std::string> decodeComponent(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out.push_back(' ');
        } else if (c == '%') {
            // Both digits must lie inside the text: "%4" at the end fails here, while "%41" passes
            // and gives 4 * 16 + 1 = 65, the byte "A".
            if (i + 2 >= text.size()) return std::nullopt;
            const int hi = hexDigit(text[i + 1]), lo = hexDigit(text[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            out.push_back(static_cast<char>(hi * 16 + lo));
            i += 2;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

}  // namespace

bool isFeedbackBody(const std::string& body) { return body.rfind("feedinfo=", 0) == 0; }

std::optional<FormFields> decodeForm(const std::string& body) {
    FormFields fields;
    size_t start = 0;
    // "<=" lets an empty last piece be seen, so an empty body or a trailing "&" is refused for
    // lack of "=".
    while (start <= body.size()) {
        size_t end = body.find('&', start);
        if (end == std::string::npos) end = body.size();
        const std::string piece = body.substr(start, end - start);
        const size_t eq = piece.find('=');
        if (eq == std::string::npos) return std::nullopt;
        auto name = decodeComponent(piece.substr(0, eq));
        auto value = decodeComponent(piece.substr(eq + 1));
        if (!name || !value) return std::nullopt;
        fields.emplace_back(std::move(*name), std::move(*value));
        start = end + 1;
    }
    return fields;
}

std::optional<FormFields> decodeFeedback(const std::string& body) {
    if (!isFeedbackBody(body)) return std::nullopt;
    auto fields = decodeForm(body);
    // The size is checked before the names, so the loop can't index past kFeedbackFields.
    if (!fields || fields->size() != std::size(kFeedbackFields)) return std::nullopt;
    for (size_t i = 0; i < fields->size(); ++i)
        if ((*fields)[i].first != kFeedbackFields[i]) return std::nullopt;
    return fields;
}

}  // namespace lirvo::service
