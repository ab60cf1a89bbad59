#pragma once
// Result of a picture request; also read and written by the picture and lyric cache database.
#include <any>

#include "kit/core/ImageData.h"
#include "Utils/Parser/CCmdBase.h"

class CCmdAlbum : public CCmdBase {
public:
    CCmdAlbum() = default;
    ~CCmdAlbum() override;

    // 1 device-library song, 2 downloaded, 4 fetched ahead for a download, other values online.
    CMD_VALUE_PROPERTY(int32_t, kind, setKind, 0)
    CMD_VALUE_PROPERTY(int32_t, listType, setListType, 0)
    // The cache database found the picture.
    CMD_VALUE_PROPERTY(bool, found, setFound, false)
    CMD_TEXT_PROPERTY(songName, setSongName)
    CMD_TEXT_PROPERTY(singerName, setSingerName)
    CMD_TEXT_PROPERTY(albumName, setAlbumName)
    CMD_TEXT_PROPERTY(musicId, setMusicId)
    CMD_PICTURE_PROPERTY(picture, setPicture)
    CMD_TEXT_PROPERTY(account, setAccount)
    CMD_TEXT_PROPERTY(picUrl, setPicUrl)  // the request's address, when given

public:
    // The requester's object, handed back unchanged (retained).
    const std::any& attachedObject() const { return attachedObject_; }
    void setAttachedObject(std::any v) { attachedObject_ = std::move(v); }

private:
    std::any attachedObject_;
};
