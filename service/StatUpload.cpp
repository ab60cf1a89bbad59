/*
 * Checks uploaded statistics frames; the route and whoever reads an upload back share one parser,
 * so a body is accepted exactly when its lines can be read.
 */
#include "service/StatUpload.h"

#include <httplib.h>

#include "service/Service.h"
#include "service/XmlReply.h"

namespace lirvo::service {

std::optional<std::vector<std::string>> statRecordLines(const std::string& body) {
    auto text = unframe(body, kMaxStatText);
    if (!text) return std::nullopt;
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text->size()) {
        size_t end = text->find("\r\n", start);
        // A last piece without CR LF is kept too: "a\r\nb" gives "a\r\n" and "b".
        end = end == std::string::npos ? text->size() : end + 2;
        lines.push_back(text->substr(start, end - start));
        start = end;
    }
    return lines;
}

void installStatUpload(Service& service) {
    service.addRoute("POST", kStatUploadPath, [](const httplib::Request& req, httplib::Response& res) {
        // Routes match by prefix, so longer paths arrive here and must be refused.
        if (req.path != kStatUploadPath || !statRecordLines(req.body)) {
            res.status = 400;
            res.set_content("bad upload\n", "text/plain");
            return;
        }
        res.status = 200;
        res.set_content("ok\n", "text/plain");
    });
}

}  // namespace lirvo::service
