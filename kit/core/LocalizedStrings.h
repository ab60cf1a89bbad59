#pragma once
// The application's string tables: resources/strings/<table>.strings, lines of
// "key" = "value"; as the platform's tables are written. A key that a table lacks (or a table
// that does not exist) answers the key itself.
#include <string>

namespace kit {

std::string localizedString(const std::string& key, const std::string& table);
// Where the tables are read from (default: the source tree's resources/strings). For tests
// and the installed app.
void setStringTableFolder(const std::string& folder);

}  // namespace kit
