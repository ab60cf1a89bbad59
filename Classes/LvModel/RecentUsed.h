#pragma once
// A most-recently-used list of records of one class, kept in the user-defaults store under
// "RecentUsed_<name>" as an array of dictionaries (each entry writes its own). The list loads at
// creation and saves only when told. One thread at a time.
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "LvModel/ClusterInfo.h"
#include "kit/store/UserDefaults.h"

template <class T>
class RecentUsed {
    static_assert(std::is_base_of_v<RecentUsedProtocol, T>, "entries write and read themselves");

public:
    // findObjectIndex when no entry matches.
    static constexpr uint32_t kNotFound = 2147483647;

    // initWithMaxRecentCount:andClassType:keyName:
    RecentUsed(uint32_t maxCount, const std::string& name)
        : m_iMaxCount(maxCount), m_strKeyName("RecentUsed_" + name) {
        loadRecent();
    }

    const std::vector<std::shared_ptr<T>>& getRecentData() const { return m_array; }
    // The entries' descriptions, one a line, in list order.
    std::string description() const {
        std::string out = "(\n";
        for (const auto& entry : m_array) out += "    " + entry->description() + "\n";
        return out + ")";
    }
    uint32_t maxCount() const { return m_iMaxCount; }
    const std::string& keyName() const { return m_strKeyName; }

    // Puts the entry first: a new one drops the last past the limit, a known one moves up.
    void setLastUsed(const std::shared_ptr<T>& entry) {
        if (!entry) return;
        const uint32_t at = findObjectIndex(*entry);
        if (at == kNotFound) {
            m_array.insert(m_array.begin(), entry);
            if (m_array.size() > m_iMaxCount) m_array.pop_back();
        } else {
            m_array.erase(m_array.begin() + at);
            m_array.insert(m_array.begin(), entry);
        }
    }

    // The first entry equal by content when the entry compares contents, else the very same
    // record; kNotFound when none is.
    uint32_t findObjectIndex(const T& entry) const {
        for (size_t i = 0; i < m_array.size(); ++i) {
            const auto byContent = entry.isContentEqual(*m_array[i]);
            if (byContent ? *byContent : m_array[i].get() == &entry) return static_cast<uint32_t>(i);
        }
        return kNotFound;
    }

    // Appends the stored entries, up to the limit; elements that are no dictionaries are skipped.
    void loadRecent() {
        auto stored = kit::UserDefaults::standard().arrayForKey(m_strKeyName);
        if (!stored) return;
        for (const auto& element : *stored) {
            const auto* dictionary = element.dictionary();
            if (!dictionary || m_array.size() >= m_iMaxCount) continue;
            auto entry = std::make_shared<T>();
            entry->deSerializeByDictionary(*dictionary);
            m_array.push_back(std::move(entry));
        }
    }

    void save() const {
        kit::Array stored;
        for (const auto& entry : m_array) {
            kit::Dictionary dictionary;
            entry->serializeAsDictionary(dictionary);
            stored.emplace_back(std::move(dictionary));
        }
        kit::UserDefaults::standard().setObject(m_strKeyName, std::move(stored));
    }

private:
    std::vector<std::shared_ptr<T>> m_array;
    uint32_t m_iMaxCount;
    std::string m_strKeyName;
};
