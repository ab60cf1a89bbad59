/*
 * Puts the verification picture into the shared code panel and passes the code, or the wish for
 * another picture, to the kit. The bytes stay in picData_, so a picture set before the view loads
 * is shown once buildPanel runs.
 */
#include "account/NembaPicCodeViewController.h"

#include "kit/core/ImageData.h"

using namespace kit;

void NembaPicCodeViewController::buildPanel() {
    // The picture sits above the field, where the refresh button leaves room for it.
    pictureView_ = std::make_shared<ImageView>(Rect{40, 70, 130, 53});
    pictureView_->setAccessibilityLabel("dcNembaPicCodeViewControllerpictureView");
    panel_->addSubview(pictureView_);
    refreshButton_->setFrame({218, 130, 120, 40});
    for (unsigned state : {control_state::Normal, control_state::Highlighted}) refreshButton_->setTitle("换一张", state);
    setPicData(picData_);
}

void NembaPicCodeViewController::setPicData(const std::string& picData) {
    picData_ = picData;
    if (!pictureView_) return;
    auto decoded = ImageData::decode(picData);
    // Bytes that do not decode clear the view, so an earlier picture does not stay beside the
    // field.
    pictureView_->setImage(decoded ? Image::withData(std::move(*decoded)) : nullptr);
    // A submit left the screen disabled; new picture data opens it for the next try.
    setScreenEnabled(true);
}

int NembaPicCodeViewController::checkCode(const std::string& code) { return sdk()->checkPictureAndLogin_v2(code, {}); }

int NembaPicCodeViewController::refreshCode() { return sdk()->refreshPictureData_v2({}); }
