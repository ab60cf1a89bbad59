/*
 * Looks up texts in tables that are read from disk on first request and then kept in memory. One
 * mutex guards both the folder and the loaded tables, and it is held during the file read, so two
 * threads cannot load the same table twice. Parsing goes line by line, and a line that doesn't fit
 * the form is skipped without rejecting the rest.
 */
#include "kit/core/LocalizedStrings.h"

#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

namespace kit {

namespace {

struct Tables {
    std::mutex mutex;
    std::string folder = std::string(LIRVO_SOURCE_DIR) + "/resources/strings";
    std::map<std::string, std::map<std::string, std::string>> loaded;
};

Tables& tables() {
    static auto* t = new Tables();
    return *t;
}

// Reads one quoted text at `i` (\" and \\n escapes); false when there is none.
bool readQuoted(const std::string& s, size_t& i, std::string& out) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    if (i >= s.size() || s[i] != '"') return false;
    out.clear();
    for (++i; i < s.size(); ++i) {
        char c = s[i];
        if (c == '"') {
            // Leaves `i` just past the closing quote, where parse() goes on to look for the equals
            // sign.
            ++i;
            return true;
        }
        if (c == '\\' && i + 1 < s.size()) {
            char n = s[++i];
            out += n == 'n' ? '\n' : n;
        } else {
            out += c;
        }
    }
    return false;
}

std::map<std::string, std::string> parse(std::istream& in) {
    std::map<std::string, std::string> table;
    std::string line;
    while (std::getline(in, line)) {
        size_t i = 0;
        std::string key, value;
        if (!readQuoted(line, i, key)) continue;
        while (i < line.size() && line[i] != '=') ++i;
        if (i >= line.size()) continue;
        ++i;
        // What follows the value, such as the semicolon, is ignored. When a key is repeated, the
        // last line wins.
        if (readQuoted(line, i, value)) table[key] = value;
    }
    return table;
}

}  // namespace

std::string localizedString(const std::string& key, const std::string& table) {
    auto& t = tables();
    std::lock_guard g(t.mutex);
    auto it = t.loaded.find(table);
    if (it == t.loaded.end()) {
        std::ifstream in(t.folder + "/" + table + ".strings");
        // A file that can't be opened is stored as an empty table, so it isn't tried again until
        // the folder changes.
        it = t.loaded.emplace(table, in ? parse(in) : std::map<std::string, std::string>{}).first;
    }
    auto v = it->second.find(key);
    return v == it->second.end() ? key : v->second;
}

void setStringTableFolder(const std::string& folder) {
    auto& t = tables();
    std::lock_guard g(t.mutex);
    t.folder = folder;
    // Tables from the old folder must go, or their texts would still be served.
    t.loaded.clear();
}

}  // namespace kit
