/*
 * Builds the about page in two stages: create sets the title and bar buttons, and loadView adds
 * the text and foot. The page does not close itself: both buttons forward to the parent, held
 * weakly, so setParent must be called before they have an effect.
 */
#include "shell/VersionInfoVC.h"

#include "shell/SheetPage.h"

using namespace kit;

namespace {
// Each paragraph opens with seven blanks.
constexpr const char* kIndent = "       ";
constexpr const char* kSupportTerms =
    "本软件适用于iOS 4.3及以上版本的iPad，在较早版本的系统上使用所出现的问题，本公司不承担任何责任。"
    "凡由本软件衍生、且未经本公司发布或许可发布的软件均属非法，下载、安装或使用此类软件所带来的一切风险，"
    "本公司概不负责。";
constexpr const char* kConductTerms =
    "用户不得利用本软件发布、传送、传播或储存违反国家法律、危害国家安全和社会公共秩序的内容，"
    "或不当、侮辱、诽谤、淫秽、暴力的内容；不得冒用他人身份误导他人，不得批量散布广告信息。"
    "违反者将失去本软件的使用权。";
}  // namespace

std::string VersionInfoVC::termsText() {
    // The first piece must be a std::string, because + cannot join two plain character pointers.
    return std::string(kIndent) + kSupportTerms + "\n" + kIndent + kConductTerms;
}

std::shared_ptr<VersionInfoVC> VersionInfoVC::create() {
    // The constructor is private, so make_shared could not call it.
    std::shared_ptr<VersionInfoVC> vc(new VersionInfoVC());
    vc->setTitle("关于LirvoHD");
    vc->navigationItem().rightItem =
        sheet::barButton({0, 0, 74, 32}, "dlg_close", "关闭", "dcVersionInfoVCcloseButton", sheet::weakly(vc, &VersionInfoVC::close));
    vc->navigationItem().leftItem =
        sheet::barButton({0, 0, 65, 32}, "dlg_back", "  返回", "dcVersionInfoVCbackButton", sheet::weakly(vc, &VersionInfoVC::back));
    return vc;
}

void VersionInfoVC::loadView() {
    auto root = View::make(Rect{0, 0, 540, 576});
    setView(root);
    root->addSubview(sheet::pageGround());

    auto text = sheet::pageLabel({30, 20, 480, 220}, termsText(), 16, sheet::textColor());
    text->setNumberOfLines(0);
    text->setAccessibilityLabel("dcVersionInfoVCtext");
    root->addSubview(text);

    Color footColor = sheet::textColor();
    // Changes a local copy, so only the foot is fainter.
    footColor.a = 0.7;
    auto foot = sheet::pageLabel({30, 546, 480, 12}, kRightsNotice, 10, footColor);
    foot->setTextAlignment(TextAlignment::Center);
    foot->setAccessibilityLabel("dcVersionInfoVCfoot");
    root->addSubview(foot);
}

void VersionInfoVC::close() {
    // Without a living parent the press does nothing.
    if (auto p = parent()) p->settingsDidClose();
}

void VersionInfoVC::back() {
    if (auto p = parent()) p->settingsPopup();
}
