/*
 * Holds all secrets in one dictionary and rewrites the whole file on each change. Each public
 * operation takes mutex_, then calls bindToHome(), which loads the file again when the sandbox has
 * moved; save() relies on that, as file_ is empty before it. A change whose write fails is undone
 * in memory, so callers never see a value reported as not stored.
 */
#include "kit/store/CredentialStore.h"

#include "kit/core/Log.h"
#include "kit/store/Files.h"
#include "kit/store/Sandbox.h"

namespace kit {

namespace {
constexpr char kCredentialMagic[4] = {'l', 'v', 'C', 'S'};
constexpr const char* kFileName = "credentials";
// A few secrets; anything larger is not this store's file.
constexpr uint64_t kCredentialLimit = 1024 * 1024;
}  // namespace

CredentialStore& CredentialStore::shared() {
    static auto* s = new CredentialStore();
    return *s;
}

bool CredentialStore::bindToHome() {
    uint64_t gen = Sandbox::generation();
    if (gen == generation_) return true;
    std::string dir = Sandbox::credentialsPath();
    if (!Files::makePrivateFolder(dir)) {
        log::warn("credential store: the folder cannot be made private");
        return false;
    }
    // Recorded after the folder is ready, so a failure above is tried again on the next call.
    generation_ = gen;
    file_.emplace(dir + "/" + kFileName, kCredentialMagic, kCredentialLimit, "credential store");
    // When nothing can be loaded the store starts empty.
    values_ = file_->open().value_or(Dictionary());
    return true;
}

bool CredentialStore::save() { return file_->save(values_, 0600) != StoreFile::Saved::Failed; }

bool CredentialStore::set(const std::string& name, const Value& value) {
    // Null is refused because get() uses it to mean absent.
    if (value.isNull() || value.type() == Value::Type::Object) return false;
    std::lock_guard lock(mutex_);
    if (!bindToHome()) return false;
    auto old = values_.find(name);
    // Empty for a new name, which tells the undo below whether to restore or to erase.
    std::optional<Value> previous;
    if (old != values_.end()) previous = old->second;
    values_[name] = value;
    if (save()) return true;
    if (previous)
        values_[name] = *previous;
    else
        values_.erase(name);
    return false;
}

Value CredentialStore::get(const std::string& name) {
    std::lock_guard lock(mutex_);
    if (!bindToHome()) return Value();
    auto it = values_.find(name);
    return it == values_.end() ? Value() : it->second;
}

bool CredentialStore::remove(const std::string& name) {
    std::lock_guard lock(mutex_);
    if (!bindToHome()) return false;
    auto it = values_.find(name);
    // An absent name also answers false, without a write.
    if (it == values_.end()) return false;
    Value previous = it->second;
    values_.erase(it);
    if (save()) return true;
    values_[name] = previous;
    return false;
}

}  // namespace kit
