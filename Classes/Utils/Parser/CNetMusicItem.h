/*
 * Holds one home-page entry as separate fields plus a list of group items stored by value, which
 * go away with the entry. CCmdMusicPage owns such entries through unique_ptr. The index starts at
 * -1, so an unset one differs from position 0.
 */
#pragma once
// One entry of the home-page reply.
#include <cstdint>
#include <vector>

#include "Utils/Parser/CmdProperty.h"
#include "Utils/Parser/ItemInfo.h"

class CNetMusicItem {
public:
    CNetMusicItem() = default;
    virtual ~CNetMusicItem();

    // The entry's group items (advert carousel entries).
    std::vector<GroupItemInfo>& subEntries() { return subEntries_; }
    // Refers into the entry, so it must not be used after the entry is destroyed.
    const std::vector<GroupItemInfo>& subEntries() const { return subEntries_; }

    CMD_TEXT_PROPERTY(name, setName)
    CMD_TEXT_PROPERTY(singerName, setSingerName)
    CMD_TEXT_PROPERTY(albumName, setAlbumName)
    CMD_TEXT_PROPERTY(gl, setGl)
    CMD_VALUE_PROPERTY(int32_t, kind, setKind, 0)
    CMD_VALUE_PROPERTY(int32_t, action, setAction, 0)
    CMD_VALUE_PROPERTY(int32_t, index, setIndex, -1)
    CMD_VALUE_PROPERTY(int32_t, duration, setDuration, 0)
    CMD_TEXT_PROPERTY(url, setUrl)

private:
    std::vector<GroupItemInfo> subEntries_;
};
