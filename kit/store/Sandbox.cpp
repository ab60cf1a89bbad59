/*
 * Keeps the home folder of the process and derives the other paths from it. The home is either set
 * by setHome or worked out on the first call of home(), and both create the standard folders.
 * Stores compare generation() with the number they last saw to notice a move.
 */
#include "kit/store/Sandbox.h"

#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <mutex>

#include "kit/store/Files.h"

namespace kit {

namespace {
std::mutex gMutex;
std::string* gHome = nullptr;
// Starts at 1, so a store that begins with 0 sees a difference on first use.
std::atomic<uint64_t> gGeneration{1};

std::string defaultHome() {
    // A relative or empty XDG_DATA_HOME is passed over in favour of HOME.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') return std::string(xdg) + "/lirvopad";
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/lirvopad";
    return "/tmp/lirvopad";
}

void makeFolders(const std::string& home) {
    Files::createDirectories(home + "/Documents");
    Files::createDirectories(home + "/Library/Caches");
    Files::createDirectories(home + "/Library/Preferences");
}
}  // namespace

void Sandbox::setHome(const std::string& dir) {
    // "/data/app//" becomes "/data/app", while "/" alone stays.
    std::string home = dir;
    while (home.size() > 1 && home.back() == '/') home.pop_back();
    {
        std::lock_guard lock(gMutex);
        if (!gHome) gHome = new std::string;
        *gHome = home;
    }
    makeFolders(home);
    // Raised last, so whoever sees the new number also gets the new home, its folders already
    // attempted.
    ++gGeneration;
}

std::string Sandbox::home() {
    std::lock_guard lock(gMutex);
    if (!gHome) {
        gHome = new std::string(defaultHome());
        // Done under the lock, so other first callers wait until the folders have been made.
        makeFolders(*gHome);
    }
    return *gHome;
}

std::string Sandbox::documentsPath() { return home() + "/Documents"; }
std::string Sandbox::libraryPath() { return home() + "/Library"; }
std::string Sandbox::cachesPath() { return home() + "/Library/Caches"; }
std::string Sandbox::preferencesPath() { return home() + "/Library/Preferences"; }
std::string Sandbox::credentialsPath() { return home() + "/Library/Credentials"; }
uint64_t Sandbox::generation() { return gGeneration; }

}  // namespace kit
