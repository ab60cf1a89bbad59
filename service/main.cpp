// lirvo-service [--port N] [--data DIR] [--idle-exit SECONDS]
// Serves the demo catalogue on 127.0.0.1; prints the port it listens on.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "service/Service.h"

namespace {

void onSignal(int) {
    // Nothing to save: leave at once (only async-signal-safe calls here).
    std::_Exit(0);
}

void usage() {
    std::fprintf(stderr, "usage: lirvo-service [--port N] [--data DIR] [--idle-exit SECONDS]\n");
}

}  // namespace

int main(int argc, char** argv) {
    lirvo::service::Options options;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) {
                usage();
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "--port") {
            options.port = std::atoi(value());
        } else if (arg == "--data") {
            options.dataDir = value();
        } else if (arg == "--idle-exit") {
            options.idleExitSeconds = std::atof(value());
        } else if (arg == "--help" || arg == "-h") {
            usage();
            return 0;
        } else {
            usage();
            return 2;
        }
    }
    if (options.port < 0 || options.port > 65535) {
        usage();
        return 2;
    }
    lirvo::service::Service service(options);
    if (!service.start()) {
        std::fprintf(stderr, "lirvo-service: cannot listen on 127.0.0.1:%d\n", options.port);
        return 1;
    }
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    std::printf("lirvo-service listening on 127.0.0.1:%d\n", service.port());
    std::fflush(stdout);
    service.wait();
    return 0;
}
