/*
 * Turns the command-line words into an Options value, or into the text of a complaint, and tests
 * whether a data folder can hold files. parseOptions reads the words from left to right and stops
 * at the first one it cannot place; values with a fixed form are checked once, after the loop.
 * Nothing here prints or exits: main shows the error with usageText, and calls homeProblem only
 * after parsing, on the folder it settled on.
 */
#include "app/Options.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "kit/net/Reachability.h"
#include "kit/store/Files.h"

namespace lirvo::app {

const char* usageText() {
    return "usage: lirvopad [options] [LINK]\n"
           "  --service URL     the online service (default: the built-in address)\n"
           "  --voice-host HOST[:PORT] the voice-recognition server (default: the service's host)\n"
           "  --home DIR        where the player keeps its data (default: $XDG_DATA_HOME/lirvopad)\n"
           "  --audio MODE      auto (the sound device, else silence), null, or wav:PATH\n"
           "  --network KIND    wifi, mobile or none (default: what the machine has)\n"
           "  --music DIR       the device's music folder (default: the XDG music folder)\n"
           "  --tour FILE       run a screenshot tour without a window (see app/Tour.h)\n"
           "  --shots DIR       where the tour writes its screenshots (default: shots)\n"
           "  --mic-wav FILE    a WAV file played as the microphone at its real pace (used\n"
           "                    without a display, or when no microphone opens)\n"
           "  --demo-list       put a chart on the player's list (in order, not started)\n"
           "  --play-chart      no screens: play the first page of a chart once and exit\n"
           "  --help            this text\n"
           "  LINK              a LirvoHD:// link: opened after launch, or handed to the player\n"
           "                    already running on the same data folder (this run then ends)\n";
}

ParsedOptions parseOptions(const std::vector<std::string>& args) {
    ParsedOptions out;
    auto& o = out.options;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // The flag is only recorded and the scan goes on, so a mistake further along still counts:
        // "--help --bogus" ends as an error, since main looks at the error before the help flag.
        if (arg == "--help" || arg == "-h") {
            o.help = true;
            continue;
        }
        if (arg == "--demo-list" || arg == "--play-chart") {
            (arg == "--demo-list" ? o.demoList : o.playChart) = true;
            continue;
        }
        if (arg.empty() || arg[0] != '-') {
            // An empty field means that no link was given, which is how a second link is noticed;
            // an empty word therefore cannot be stored as one.
            if (arg.empty() || !o.link.empty()) {
                out.error = arg.empty() ? "an empty link" : "only one link at a time";
                return out;
            }
            o.link = arg;
            continue;
        }
        // The remaining options each take a value, so the name is resolved to the field it fills
        // and the code below treats them alike. A repeated option overwrites its earlier value.
        std::string* target = arg == "--service" ? &o.service
                              : arg == "--home"  ? &o.home
                              : arg == "--audio" ? &o.audio
                              : arg == "--network" ? &o.network
                              : arg == "--music"   ? &o.music
                              : arg == "--tour"    ? &o.tour
                              : arg == "--shots"   ? &o.shots
                              : arg == "--mic-wav" ? &o.micWav
                              : arg == "--voice-host" ? &o.voiceHost
                                                   : nullptr;
        if (!target) {
            out.error = "unknown option: " + arg;
            return out;
        }
        // The next word is taken whatever it looks like: in "--home --help" the folder becomes
        // "--help". An empty value is refused because an empty field stands for the default.
        if (i + 1 >= args.size() || args[i + 1].empty()) {
            out.error = arg + " needs a value";
            return out;
        }
        *target = args[++i];
    }
    // Options that were not given pass these checks. rfind with position 0 is a prefix test:
    // "wav:" alone has 4 characters and fails, "wav:a" has 5 and passes.
    if (!o.network.empty() && !kit::ReachabilityMonitor::parseKind(o.network)) out.error = "--network takes wifi, mobile or none";
    else if (o.audio != "auto" && o.audio != "null" && !(o.audio.rfind("wav:", 0) == 0 && o.audio.size() > 4))
        out.error = "--audio takes auto, null or wav:PATH";
    else if (!o.service.empty() && o.service.rfind("http://", 0) != 0 && o.service.rfind("https://", 0) != 0)
        out.error = "--service takes an http:// or https:// address";
    return out;
}

std::optional<std::string> homeProblem(const std::string& dir) {
    if (!kit::Files::createDirectories(dir) || !kit::Files::isDirectory(dir)) return "is not a folder and cannot be made one";
    // A folder the user may not write to, or a read-only file system, would hold nothing.
    std::string probe = kit::Files::join(dir, ".lirvopad-probe-XXXXXX");
    // mkostemp writes the name it made over the six X's, hence the writable data() and the unlink
    // of the same string. The name is new, so no file already in the folder is touched.
    const int fd = ::mkostemp(probe.data(), O_CLOEXEC);
    if (fd < 0) return std::string("cannot be written to (") + std::strerror(errno) + ")";
    ::close(fd);
    ::unlink(probe.c_str());
    return std::nullopt;
}

}  // namespace lirvo::app
