#pragma once
// Result of an advert-picture request.
#include "kit/core/ImageData.h"
#include "Utils/Parser/CCmdBase.h"

class CCmdADPic : public CCmdBase {
public:
    CCmdADPic() = default;
    ~CCmdADPic() override;

    CMD_TEXT_PROPERTY(url, setUrl)
    CMD_PICTURE_PROPERTY(picture, setPicture)
    // 1: the address is a path on the picture host; 0: a full address.
    CMD_VALUE_PROPERTY(int32_t, urlMode, setUrlMode, 0)
};
