/*
 * Reads text and integers out of libxml2 trees. The XPath readers narrow an expression down to one
 * node, and from there share contentOf and cInt with the node readers. Returned strings are
 * copies, but an XPath result points at nodes of its document, which must outlive it.
 */
#include "protocol/XmlHelpers.h"

#include <libxml/parser.h>

#include <climits>
#include <cstdlib>

#include "protocol/Base64Helper.h"

namespace {

std::optional<std::string> contentOf(xmlNode* node) {
    if (!node) return std::nullopt;
    // libxml2 allocates this text for the caller, so it is copied and then released with xmlFree.
    xmlChar* text = xmlNodeGetContent(node);
    if (!text) return std::nullopt;
    std::string out(reinterpret_cast<const char*>(text));
    xmlFree(text);
    return out;
}

// atoi's reading (leading blanks, a sign, the digits up to the first other character), clamped
// instead of overflowing.
int32_t cInt(const std::string& text) {
    // "12ab" gives 12, "abc" gives 0 and "3000000000" gives 2147483647.
    long long v = std::strtoll(text.c_str(), nullptr, 10);
    return static_cast<int32_t>(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
}

}  // namespace

XmlDocument xml_read_document(std::string_view bytes) {
    // The parser takes its length as an int, so a larger buffer is refused before the cast could
    // cut it.
    if (bytes.empty() || bytes.size() > static_cast<size_t>(INT_MAX)) return nullptr;
    return XmlDocument(xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, "UTF-8",
                                     XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
}

XmlXPathResult xml_xpath_query(xmlDoc* doc, const char* expression) {
    if (!doc || !expression) return nullptr;
    xmlXPathContext* context = xmlXPathNewContext(doc);
    if (!context) return nullptr;
    XmlXPathResult result(xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(expression), context));
    // The result object is owned separately, so the context can go before the result is examined.
    xmlXPathFreeContext(context);
    // An expression that yields a number or a string has no node set and also ends here. Callers
    // may therefore use nodesetval of a non-null result unchecked.
    if (!result || xmlXPathNodeSetIsEmpty(result->nodesetval)) return nullptr;
    return result;
}

std::optional<std::string> xml_xpath_content(xmlDoc* doc, const char* expression) {
    XmlXPathResult result = xml_xpath_query(doc, expression);
    if (!result || result->nodesetval->nodeNr != 1) return std::nullopt;
    return contentOf(result->nodesetval->nodeTab[0]);
}

int32_t xml_xpath_int(xmlDoc* doc, const char* expression) {
    auto text = xml_xpath_content(doc, expression);
    return text ? cInt(*text) : 0;
}

std::optional<std::string> xml_xpath_string(xmlDoc* doc, const char* expression, bool decode) {
    auto text = xml_xpath_content(doc, expression);
    if (!text) return std::string();
    return decode ? Base64Helper::getDecordString(*text) : text;
}

int32_t xml_node_int(xmlNode* node) {
    auto text = contentOf(node);
    return text ? cInt(*text) : 0;
}

int64_t xml_node_int64(xmlNode* node) {
    auto text = contentOf(node);
    // strtoll itself stops at the 64-bit limits, so no further clamp is needed.
    return text ? static_cast<int64_t>(std::strtoll(text->c_str(), nullptr, 10)) : 0;
}

std::string xml_node_string(xmlNode* node, bool decode) {
    auto text = contentOf(node);
    if (!text || text->empty()) return {};
    if (!decode) return *text;
    // Undecodable text becomes "" here, whereas xml_xpath_string passes the nil on.
    return Base64Helper::getDecordString(*text).value_or(std::string());
}
