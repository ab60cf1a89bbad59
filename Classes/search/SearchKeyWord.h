#pragma once
// What the search tab searches: the text, song or singer mode, and the singer total the server
// reported for it. The tab and the last-search cache may hold the very same key object.
// Main thread only.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class SearchKeyWord {
public:
    static constexpr int32_t kTypeSinger = 0;
    static constexpr int32_t kTypeSong = 1;
    static constexpr int32_t kNoTotal = -1;

    // Nil before the first search.
    const std::optional<std::string>& keyWord() const { return keyWord_; }
    void setKeyWord(std::optional<std::string> k) { keyWord_ = std::move(k); }
    int32_t type() const { return type_; }
    void setType(int32_t t) { type_ = t; }
    int32_t theKeyWordTotalCount() const { return total_; }
    void setTheKeyWordTotalCount(int32_t n) { total_ = n; }

    // The same object; or another key with the same type and an equal keyword, neither nil.
    bool isEqual(const SearchKeyWord* other) const;
    size_t hash() const;

private:
    std::optional<std::string> keyWord_;
    int32_t type_ = kTypeSinger;
    int32_t total_ = 0;
};

using SearchKeyWordPtr = std::shared_ptr<SearchKeyWord>;
