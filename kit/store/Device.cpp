#include "kit/store/Device.h"

#include <sys/utsname.h>

#include <cctype>
#include <cstdio>
#include <mutex>

#include <openssl/rand.h>

#include "kit/store/Files.h"
#include "kit/store/Sandbox.h"

namespace kit::Device {

namespace {
std::mutex gMutex;
std::string& systemVersionSlot() {
    static auto* s = new std::string("6.0");
    return *s;
}
std::string& appVersionSlot() {
    static auto* s = new std::string("3.0.1");
    return *s;
}

bool isIdentifier(const std::string& s) {
    if (s.size() != 36) return false;
    for (size_t i = 0; i < s.size(); ++i) {
        bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? s[i] != '-' : !std::isxdigit(static_cast<unsigned char>(s[i]))) return false;
    }
    return true;
}

std::string newIdentifier() {
    unsigned char b[16];
    if (RAND_bytes(b, sizeof b) != 1) {
        FILE* f = std::fopen("/dev/urandom", "rb");
        if (!f || std::fread(b, 1, sizeof b, f) != sizeof b) {
            if (f) std::fclose(f);
            return {};
        }
        std::fclose(f);
    }
    b[6] = (b[6] & 0x0F) | 0x40;  // version 4
    b[8] = (b[8] & 0x3F) | 0x80;
    char out[37];
    std::snprintf(out, sizeof out, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", b[0], b[1],
                  b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
    return out;
}
}  // namespace

std::string model() { return "iPad"; }

std::string systemVersion() {
    std::lock_guard lock(gMutex);
    return systemVersionSlot();
}

void setSystemVersion(const std::string& version) {
    std::lock_guard lock(gMutex);
    systemVersionSlot() = version;
}

std::string machineName() {
    struct utsname u;
    if (::uname(&u) != 0) return "unknown";
    return u.machine;
}

std::string identifier() {
    std::lock_guard lock(gMutex);
    std::string path = Sandbox::libraryPath() + "/device-identifier";
    // One made while the file could not be read lasts for the process, so the device does not
    // change its name from one request to the next.
    static auto* madeInMemory = new std::pair<std::string, std::string>();
    if (madeInMemory->first == path) return madeInMemory->second;
    auto stored = Files::readStoredFile(path, 4096);
    if (stored.status == Files::ReadStatus::Ok && isIdentifier(stored.bytes)) return stored.bytes;
    std::string id = newIdentifier();
    // A file that is there but cannot be read now is never replaced; anything else that is not
    // an identifier (a FIFO, a link to a device, other bytes) is kept aside before the new one.
    if (stored.status == Files::ReadStatus::Unreadable ||
        (stored.status != Files::ReadStatus::Missing && !Files::keepDamagedCopy(path)) ||
        !Files::writeAtomically(path, id))
        *madeInMemory = {path, id};
    return id;
}

std::string appVersion() {
    std::lock_guard lock(gMutex);
    return appVersionSlot();
}

void setAppVersion(const std::string& version) {
    std::lock_guard lock(gMutex);
    appVersionSlot() = version;
}

}  // namespace kit::Device
