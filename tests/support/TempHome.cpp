/*
 * Swaps the process-wide sandbox home for a new temporary folder and swaps it back on destruction.
 * The previous home is read before the new one is set, and the user defaults are dropped at both
 * changes, so values held in memory do not cross from one home to the other.
 */
#include "support/TempHome.h"

#include <cstdlib>
#include <stdexcept>

#include "kit/store/Device.h"
#include "kit/store/Files.h"
#include "kit/store/Sandbox.h"
#include "kit/store/UserDefaults.h"

namespace testsupport {

TempHome::TempHome() {
    const char* tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset. mkdtemp writes the final name over the X characters, so it
    // needs this modifiable string.
    std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/lirvo-home-XXXXXX";
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
    previous_ = kit::Sandbox::home();
    kit::UserDefaults::resetStandardForTesting();
    kit::Sandbox::setHome(path_);
    kit::Device::setSystemVersion("6.0");
}

TempHome::~TempHome() {
    kit::UserDefaults::resetStandardForTesting();
    kit::Files::removeItem(path_);
    // Later tests in the process write into the home they had before, not a removed folder.
    kit::Sandbox::setHome(previous_);
}

std::string TempHome::documents() const { return kit::Sandbox::documentsPath(); }
std::string TempHome::caches() const { return kit::Sandbox::cachesPath(); }

void TempHome::relaunch() { kit::UserDefaults::resetStandardForTesting(); }

}  // namespace testsupport
