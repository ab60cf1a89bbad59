#pragma once
// The player's command line.
#include <optional>
#include <string>
#include <vector>

namespace lirvo::app {

struct Options {
    std::string service;         // the service's base address; empty: the built-in default
    std::string home;            // the sandbox; empty: $XDG_DATA_HOME/lirvopad
    std::string audio = "auto";  // auto | null | wav:PATH
    std::string network;         // wifi | mobile | none; empty: the machine's interfaces
    std::string music;           // the device library's folder; empty: the XDG music folder
    bool help = false;
};

// The options, or an error text when an argument is not understood.
struct ParsedOptions {
    Options options;
    std::optional<std::string> error;
};
ParsedOptions parseOptions(const std::vector<std::string>& args);
const char* usageText();

}  // namespace lirvo::app
