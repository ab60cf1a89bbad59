#pragma once
// A throw-away sandbox home for one test: made under the system's temporary folder, set as
// the kit's home with a fresh user-defaults store, removed afterwards (the home before it is
// set again).
#include <string>

namespace testsupport {

class TempHome {
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    const std::string& path() const { return path_; }
    std::string documents() const;
    std::string caches() const;
    // Drops the in-memory user defaults as a relaunch would (unsaved changes are lost).
    void relaunch();

private:
    std::string path_;
    std::string previous_;
};

}  // namespace testsupport
