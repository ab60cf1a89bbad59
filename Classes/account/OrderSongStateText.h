#pragma once
// What the dedication screens tell the user for a failed answer, by its response state (1 to
// 11); nullptr for any other state.
#include <cstdint>

inline const char* orderSongStateText(int32_t state) {
    switch (state) {
        case 1: return "请先登录，再给好友点歌吧。";
        case 2:
        case 6: return "点歌服务器忙，休息一下，等会再点吧。";
        case 3:
        case 4: return "很抱歉，没找到您要点播的歌曲。";
        case 5: return "很抱歉，TA还不是您的好友，不能给TA点歌。";
        default: return state >= 7 && state <= 11 ? "网络连接异常，请检查网络后重试。" : nullptr;
    }
}
