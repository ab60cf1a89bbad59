#pragma once
// The login kit's picture-code screen: the verification picture beside the code field, a button
// for another picture, and the code sent to the kit. Main thread only.
#include <string>

#include "account/NembaCodeViewController.h"
#include "kit/ui/ImageView.h"

class NembaPicCodeViewController : public NembaCodeViewController {
public:
    // The picture's bytes as the kit hands them (PNG or JPEG); shown when they decode.
    void setPicData(const std::string& picData);
    kit::ImageView* pictureView() const { return pictureView_.get(); }

protected:
    std::string screenName() const override { return "NembaPicCodeViewController"; }
    std::string title() const override { return "请输入验证码"; }
    std::string emptyCodeText() const override { return "请输验证码"; }
    int checkCode(const std::string& code) override;
    int refreshCode() override;
    void buildPanel() override;

private:
    std::shared_ptr<kit::ImageView> pictureView_;
    std::string picData_;
};
