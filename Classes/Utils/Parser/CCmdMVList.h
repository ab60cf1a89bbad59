#pragma once
// Result of a music-video request: the adverts and the videos of the music-video home page, or
// one page of a video list. Shared, like its entries: a requester keeps what it holds.
#include <cstdint>
#include <memory>
#include <vector>

#include "Utils/Parser/CmdProperty.h"
#include "Utils/Parser/MVItem.h"

class CCmdMVList {
public:
    CCmdMVList() = default;

    std::vector<std::shared_ptr<MVItem>>& mvADArray() { return mvADArray_; }
    const std::vector<std::shared_ptr<MVItem>>& mvADArray() const { return mvADArray_; }
    std::vector<std::shared_ptr<MVItem>>& mvItemArray() { return mvItemArray_; }
    const std::vector<std::shared_ptr<MVItem>>& mvItemArray() const { return mvItemArray_; }

    CMD_TEXT_PROPERTY(kivoNum, setKivoNum)  // the account number of the request
    CMD_VALUE_PROPERTY(int32_t, requestType, setRequestType, 0)
    CMD_VALUE_PROPERTY(int32_t, cid, setCid, 0)
    CMD_VALUE_PROPERTY(int32_t, gt, setGt, 0)
    CMD_TEXT_PROPERTY(gl, setGl)
    // Total count and index range of the answered page.
    CMD_VALUE_PROPERTY(int32_t, sum, setSum, 0)
    CMD_VALUE_PROPERTY(int32_t, startIndex, setStartIndex, 0)
    CMD_VALUE_PROPERTY(int32_t, endIndex, setEndIndex, 0)

private:
    std::vector<std::shared_ptr<MVItem>> mvADArray_;
    std::vector<std::shared_ptr<MVItem>> mvItemArray_;
};
