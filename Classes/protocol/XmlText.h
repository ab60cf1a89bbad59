#pragma once
// Text put into an XML request: markup characters become entities, so a value can never close
// an element or open a new one. Letters, digits and the other characters pass unchanged.
#include <string>
#include <string_view>

std::string xmlEscape(std::string_view text);
// `<name>value</name>`; the value is put in as it stands (escape it first where it is outside text).
std::string xmlElement(std::string_view name, std::string_view value);
