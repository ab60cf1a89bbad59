#pragma once
// One lyric candidate offered when a search by key words finds several lyrics.
#include <cstdint>

#include "Utils/Parser/CmdProperty.h"

class CLyricItem {
public:
    CLyricItem() = default;
    virtual ~CLyricItem();

    CMD_TEXT_PROPERTY(songName, setSongName)
    CMD_TEXT_PROPERTY(singerName, setSingerName)
    // The key with which the chosen lyric is fetched.
    CMD_TEXT_PROPERTY(cacheId, setCacheId)
    // The server row's type number; -1 until set.
    CMD_VALUE_PROPERTY(int32_t, kind, setKind, -1)
};
