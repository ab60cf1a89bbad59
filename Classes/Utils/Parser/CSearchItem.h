#pragma once
// One row of a search reply: a song, a singer or an album.
#include <cstdint>

#include "Utils/Parser/CmdProperty.h"

class CSearchItem {
public:
    CSearchItem() = default;
    virtual ~CSearchItem();

    CMD_TEXT_PROPERTY(songName, setSongName)  // singer and album rows: the singer's or album's name
    CMD_TEXT_PROPERTY(singerName, setSingerName)
    CMD_TEXT_PROPERTY(albumName, setAlbumName)
    CMD_TEXT_PROPERTY(songId, setSongId)
    CMD_VALUE_PROPERTY(int32_t, action, setAction, 0)
    CMD_VALUE_PROPERTY(int32_t, index, setIndex, 0)
    CMD_VALUE_PROPERTY(int32_t, duration, setDuration, 0)  // whole seconds
    CMD_TEXT_PROPERTY(url, setUrl)
    CMD_VALUE_PROPERTY(int32_t, size, setSize, 0)
    CMD_VALUE_PROPERTY(int32_t, albumCount, setAlbumCount, 0)  // singer and album rows
    CMD_VALUE_PROPERTY(int32_t, gt, setGt, -1)
    CMD_TEXT_PROPERTY(albumPicUrl, setAlbumPicUrl)
    CMD_VALUE_PROPERTY(int32_t, cid, setCid, 0)
    CMD_TEXT_PROPERTY(hqUrl, setHqUrl)
    CMD_VALUE_PROPERTY(int32_t, hqType, setHqType, 0)
    CMD_VALUE_PROPERTY(int32_t, hqSize, setHqSize, 0)
    CMD_TEXT_PROPERTY(lrcUrl, setLrcUrl)
    CMD_TEXT_PROPERTY(qrcUrl, setQrcUrl)
};
