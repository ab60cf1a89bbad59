// lirvo-service [--port N] [--data DIR] [--idle-exit SECONDS] [--voice-dir DIR]
// Serves the demo catalogue on 127.0.0.1; prints the port it listens on.
#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "service/Service.h"
#include "service/VoiceServer.h"

namespace {

// Exit status 0 makes a stop by SIGINT or SIGTERM look like a normal end to whoever started the
// process.
void onSignal(int) {
    // Nothing to save: leave at once (only async-signal-safe calls here).
    std::_Exit(0);
}

// Prints only; the callers choose the exit status, 0 for --help and 2 for a bad command line.
void usage() {
    std::fprintf(stderr, "usage: lirvo-service [--port N] [--data DIR] [--idle-exit SECONDS] [--voice-dir DIR]\n");
}

}  // namespace

int main(int argc, char** argv) {
    lirvo::service::Options options;
    std::string voiceDir;  // where the voice server writes the speech it decoded
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Captures i by reference and moves it on, so the loop's own ++i then steps past the
        // value. With "--port 8080", i goes from 1 to 2 here and the loop resumes at 3. An option
        // that comes last without a value ends the process with status 2.
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) {
                usage();
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "--port") {
            const char* text = value();
            char* end = nullptr;
            // strtol reports overflow through errno but never clears it, so an old error would
            // reject a good number.
            errno = 0;
            const long port = std::strtol(text, &end, 10);
            // *text refuses an empty argument and *end refuses trailing characters, as in "80x".
            if (!*text || *end || errno || port < 0 || port > 65535) {
                std::fprintf(stderr, "lirvo-service: --port takes a number from 0 to 65535, not \"%s\"\n", text);
                return 2;
            }
            options.port = static_cast<int>(port);
        } else if (arg == "--data") {
            options.dataDir = value();
            struct stat st;
            if (::stat(options.dataDir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
                std::fprintf(stderr, "lirvo-service: --data %s is not a folder\n", options.dataDir.c_str());
                return 2;
            }
        } else if (arg == "--voice-dir") {
            voiceDir = value();
            struct stat st;
            if (::stat(voiceDir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
                std::fprintf(stderr, "lirvo-service: --voice-dir %s is not a folder\n", voiceDir.c_str());
                return 2;
            }
        } else if (arg == "--idle-exit") {
            const char* text = value();
            char* end = nullptr;
            options.idleExitSeconds = std::strtod(text, &end);
            // Written as a negated >= so that NaN, which strtod accepts as "nan", is refused along
            // with negative numbers.
            if (!*text || *end || !(options.idleExitSeconds >= 0)) {
                std::fprintf(stderr, "lirvo-service: --idle-exit takes a number of seconds, not \"%s\"\n", text);
                return 2;
            }
        } else if (arg == "--help" || arg == "-h") {
            usage();
            return 0;
        } else {
            usage();
            return 2;
        }
    }
    lirvo::service::Service service(options);
    // The folder is set before start(); without --voice-dir it is an empty string.
    if (auto voice = lirvo::service::VoiceServer::of(service)) voice->setWavFolder(voiceDir);
    if (!service.start()) {
        std::fprintf(stderr, "lirvo-service: cannot listen on 127.0.0.1:%d\n", options.port);
        return 1;
    }
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    std::printf("lirvo-service listening on 127.0.0.1:%d\n", service.port());
    std::printf("lirvo-service voice on 127.0.0.1:%d\n", service.voicePort());
    // Piped stdout is normally fully buffered, so without the flush a parent process could wait
    // for these lines while wait() blocks.
    std::fflush(stdout);
    service.wait();
    return 0;
}
