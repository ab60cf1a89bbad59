#pragma once
// What every XML reply of the service is made of: Base64 texts, escaped values, elements, and
// the reply frame ("@", the XML length as a big-endian 32-bit number, then a gzip stream); and
// the texts of a request document's elements.
#include <optional>
#include <string>

namespace tinyxml2 {
class XMLElement;
}

namespace lirvo::service {

std::string base64(const std::string& in);
// The bytes of a Base64 text; nullopt when it holds a character outside the alphabet.
std::optional<std::string> fromBase64(const std::string& in);
std::string escape(const std::string& in);
std::string el(const char* name, const std::string& value);
std::string frame(const std::string& xml);
// The text of a frame; nullopt when the bytes are no frame, the stream is broken, or the text
// would pass `maxText` bytes or differ from the length the frame announces.
std::optional<std::string> unframe(const std::string& bytes, size_t maxText);
// The bytes a gzip stream inflates to; nullopt when it is broken or would pass `maxText` bytes.
std::optional<std::string> gunzip(const std::string& bytes, size_t maxText);
// The text of a request element's child `name`; "" when the element, the child or its text is
// missing.
std::string requestText(const tinyxml2::XMLElement* element, const char* name);

}  // namespace lirvo::service
