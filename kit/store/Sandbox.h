#pragma once
// The app's sandbox: one home folder (`--home DIR`, default $XDG_DATA_HOME/lirvopad) holding
// Documents/, Library/Caches/, Library/Preferences/ and the credential store.
#include <cstdint>
#include <string>

namespace kit {

class Sandbox {
public:
    // Points the sandbox at `dir` and creates its folders. Stores bound to the sandbox
    // (user defaults, credentials) flush and reload from the new place on next use.
    static void setHome(const std::string& dir);
    static std::string home();
    // Folder paths without a trailing "/".
    static std::string documentsPath();
    static std::string libraryPath();
    static std::string cachesPath();
    static std::string preferencesPath();
    static std::string credentialsPath();
    // Moves on with every setHome, so bound stores can tell they must reload.
    static uint64_t generation();
};

}  // namespace kit
