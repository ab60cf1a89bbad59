#pragma once
// The credential store: named secrets kept apart from the user defaults, in a file readable
// by the user only (0600) inside a folder of the user only (0700). Every change is written
// at once, atomically. Values are never logged. A file that cannot be read is left alone and the
// store works in memory (see StoreFile).
#include <mutex>
#include <optional>
#include <string>

#include "kit/store/StoreFile.h"
#include "kit/store/Value.h"

namespace kit {

class CredentialStore {
public:
    // The store of the sandbox's home; follows Sandbox::setHome.
    static CredentialStore& shared();

    // The value keeps its kind (data stays data, text stays text). False when it could not be
    // written (a file that cannot be read now keeps the value in memory: true).
    bool set(const std::string& name, const Value& value);
    // Null when absent.
    Value get(const std::string& name);
    bool remove(const std::string& name);

private:
    bool bindToHome();
    bool save();

    std::mutex mutex_;
    uint64_t generation_ = ~0ULL;
    std::optional<StoreFile> file_;
    Dictionary values_;
};

}  // namespace kit
