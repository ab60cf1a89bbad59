#pragma once
// One row of a list, favourites or login reply.
#include <cstdint>

#include "Utils/Parser/CmdProperty.h"

class CNormalListItem {
public:
    CNormalListItem() = default;
    virtual ~CNormalListItem();

    CMD_TEXT_PROPERTY(songName, setSongName)      // a server list row: the list's name
    CMD_TEXT_PROPERTY(singerName, setSingerName)
    CMD_TEXT_PROPERTY(albumName, setAlbumName)
    CMD_TEXT_PROPERTY(songId, setSongId)
    CMD_VALUE_PROPERTY(int32_t, action, setAction, 0)  // the server's action code of the song
    CMD_VALUE_PROPERTY(int32_t, index, setIndex, 0)    // position in the reply
    CMD_VALUE_PROPERTY(int32_t, duration, setDuration, 0)  // whole seconds
    CMD_TEXT_PROPERTY(url, setUrl)                // stream address
    CMD_VALUE_PROPERTY(int32_t, size, setSize, 0)  // bytes
    CMD_TEXT_PROPERTY(hqUrl, setHqUrl)
    CMD_VALUE_PROPERTY(int32_t, hqType, setHqType, 0)
    CMD_VALUE_PROPERTY(int32_t, hqSize, setHqSize, 0)
    CMD_VALUE_PROPERTY(int32_t, count, setCount, 0)  // a server list row: its number of songs
    CMD_TEXT_PROPERTY(listId, setListId)             // a server list row: the list's id
    CMD_TEXT_PROPERTY(listVersion, setListVersion)   // a server list row: its "dv" value
    CMD_VALUE_PROPERTY(int32_t, tag, setTag, 0)      // a favourites song row: its "l" value
    CMD_TEXT_PROPERTY(albumPicUrl, setAlbumPicUrl)
    CMD_VALUE_PROPERTY(int32_t, cid, setCid, 0)
    CMD_VALUE_PROPERTY(int32_t, gt, setGt, 0)
    CMD_TEXT_PROPERTY(gl, setGl)
    CMD_VALUE_PROPERTY(int32_t, txtType, setTxtType, 0)
    CMD_TEXT_PROPERTY(lrcUrl, setLrcUrl)
    CMD_TEXT_PROPERTY(qrcUrl, setQrcUrl)
};
