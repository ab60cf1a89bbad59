#pragma once
// Result of a search request.
#include <memory>
#include <vector>

#include "Utils/Parser/CCmdBase.h"
#include "Utils/Parser/CSearchItem.h"

class CCmdSearch : public CCmdBase {
public:
    CCmdSearch() = default;
    ~CCmdSearch() override;

    std::vector<std::unique_ptr<CSearchItem>>& items() { return items_; }
    const std::vector<std::unique_ptr<CSearchItem>>& items() const { return items_; }

    CMD_VALUE_PROPERTY(int32_t, start, setStart, 0)
    CMD_VALUE_PROPERTY(int32_t, total, setTotal, 0)
    CMD_VALUE_PROPERTY(int32_t, end, setEnd, 0)
    // The keyword (search type 0) or the singer name (search type 1).
    CMD_TEXT_PROPERTY(keyword, setKeyword)
    CMD_TEXT_PROPERTY(account, setAccount)
    CMD_VALUE_PROPERTY(int32_t, searchType, setSearchType, -1)  // 0 to 3
    CMD_TEXT_PROPERTY(gl, setGl)
    CMD_VALUE_PROPERTY(int32_t, gt, setGt, -1)
    CMD_TEXT_PROPERTY(dir, setDir)
    // The keyword came from the hot words.
    CMD_VALUE_PROPERTY(bool, hotWord, setHotWord, false)

private:
    std::vector<std::unique_ptr<CSearchItem>> items_;
};
