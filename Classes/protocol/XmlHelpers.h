#pragma once
// Values read out of libxml2 documents by node or by XPath expression, for the protocol objects.
// No state; any thread (each call makes its own XPath context).
#include <libxml/tree.h>
#include <libxml/xpath.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct XmlDocFree {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using XmlDocument = std::unique_ptr<xmlDoc, XmlDocFree>;

struct XmlXPathFree {
    void operator()(xmlXPathObject* object) const { xmlXPathFreeObject(object); }
};
using XmlXPathResult = std::unique_ptr<xmlXPathObject, XmlXPathFree>;

// Reads bytes as an XML document (UTF-8); nullptr when they are none. Nothing is fetched from
// the network and no entity is expanded while reading.
XmlDocument xml_read_document(std::string_view bytes);

// The result of the expression when it holds at least one node.
XmlXPathResult xml_xpath_query(xmlDoc* doc, const char* expression);
// The text content of the one matching node; nil when none or several match.
std::optional<std::string> xml_xpath_content(xmlDoc* doc, const char* expression);
// That text as a C integer (atoi); 0 when there is none.
int32_t xml_xpath_int(xmlDoc* doc, const char* expression);
// That text, Base64-decoded when `decode` is set; "" when there is no single match; nil when the
// decoded bytes are not UTF-8.
std::optional<std::string> xml_xpath_string(xmlDoc* doc, const char* expression, bool decode);
// The node's text content as a C integer (atoi, atoll); 0 when it has none.
int32_t xml_node_int(xmlNode* node);
int64_t xml_node_int64(xmlNode* node);
// The node's text content, Base64-decoded when `decode` is set; "" when it has no content or
// the decoding gives no text.
std::string xml_node_string(xmlNode* node, bool decode);
