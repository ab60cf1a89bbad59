/*
 * Makes the pieces of an XML request; xmlElement doesn't escape, so its value may itself be a run
 * of elements.
 */
#include "protocol/XmlText.h"

std::string xmlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            // Escaping twice changes the text: "&lt;" would become "&amp;lt;".
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string xmlElement(std::string_view name, std::string_view value) {
    std::string out;
    // The 5 counts the two opening brackets, the two closing ones and the slash.
    out.reserve(2 * name.size() + value.size() + 5);
    out.append("<").append(name).append(">").append(value).append("</").append(name).append(">");
    return out;
}
