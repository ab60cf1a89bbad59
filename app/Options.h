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
    std::string tour;            // a screenshot tour to run headless (see app/Tour.h)
    std::string shots;           // where the tour's screenshots go; empty: "shots"
    std::string voiceHost;       // the voice-recognition server, "host" or "host:port"; empty: the service's host
    std::string micWav;          // a WAV file played as the microphone; empty: the sound device
    bool demoList = false;       // put a chart on the engine (in order, not started) after launch
    bool playChart = false;      // no screens: play the first page of a chart once and exit
    bool help = false;
    std::string link;            // a link from another program (LirvoHD://...): opened after launch,
                                 // or handed to the player already running on the data folder
};

// The options, or an error text when an argument is not understood.
struct ParsedOptions {
    Options options;
    std::optional<std::string> error;
};
ParsedOptions parseOptions(const std::vector<std::string>& args);
// Why the folder cannot hold the player's data (not a folder, cannot be made or written), or
// nullopt when it can.
std::optional<std::string> homeProblem(const std::string& dir);
const char* usageText();

}  // namespace lirvo::app
