#pragma once
// Result of a face-icon request.
#include "kit/core/ImageData.h"
#include "Utils/Parser/CCmdBase.h"

class CCmdHeaderIcon : public CCmdBase {
public:
    CCmdHeaderIcon() = default;
    ~CCmdHeaderIcon() override;

    CMD_TEXT_PROPERTY(url, setUrl)
    CMD_PICTURE_PROPERTY(picture, setPicture)
    // The buddy's account number.
    CMD_TEXT_PROPERTY(account, setAccount)
};
