#pragma once
// One music video or music-video advert of the music-video request's reply. Shared: the pages
// that show an entry keep it by reference after the request is gone.
#include <cstdint>

#include "Utils/Parser/CmdProperty.h"

class MVItem {
public:
    MVItem() = default;

    CMD_VALUE_PROPERTY(int32_t, type, setType, 0)  // the server's kind of entry
    CMD_VALUE_PROPERTY(int32_t, act, setAct, -1)   // action code
    CMD_TEXT_PROPERTY(dir, setDir)                  // folder key
    CMD_VALUE_PROPERTY(int32_t, cid, setCid, 0)
    CMD_VALUE_PROPERTY(int32_t, gt, setGt, 0)
    CMD_TEXT_PROPERTY(gl, setGl)  // the video's id
    // Further addresses of an advert; href2 is its picture.
    CMD_TEXT_PROPERTY(href1, setHref1)
    CMD_TEXT_PROPERTY(href2, setHref2)
    CMD_TEXT_PROPERTY(href3, setHref3)
    CMD_TEXT_PROPERTY(href4, setHref4)
    CMD_TEXT_PROPERTY(href6, setHref6)  // the video's stream address
    CMD_TEXT_PROPERTY(info1, setInfo1)  // title
    CMD_TEXT_PROPERTY(info2, setInfo2)  // singer
    CMD_TEXT_PROPERTY(info3, setInfo3)
    CMD_TEXT_PROPERTY(icon, setIcon)  // cover picture address
    CMD_VALUE_PROPERTY(int64_t, size, setSize, 0)  // bytes
    CMD_VALUE_PROPERTY(int32_t, dur, setDur, 0)    // seconds
};
