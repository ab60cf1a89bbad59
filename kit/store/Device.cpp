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
    if (auto stored = Files::readFile(path, 4096); stored && isIdentifier(*stored)) return *stored;
    std::string id = newIdentifier();
    Files::writeAtomically(path, id);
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
