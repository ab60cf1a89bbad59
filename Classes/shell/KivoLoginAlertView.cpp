#include "shell/KivoLoginAlertView.h"

#include <charconv>
#include <cstdio>

#include "account/LoginInput.h"
#include "account/UserManager.h"
#include "kit/core/StringValue.h"
#include "kit/core/Utf16.h"
#include "kit/store/CredentialStore.h"
#include "kit/store/UserDefaults.h"
#include "shell/DialogWidgets.h"

using namespace kit;

namespace {
const Color kDarkBlue = dialog::darkBlue();
const Color kSlate = Color::rgb255(58, 75, 91);
constexpr size_t kVerifyCodeLimit = 30;
constexpr size_t kNameLimit = 10;
constexpr size_t kPasswordLimit = 20;
constexpr const char* kName = "dcKivoLoginAlertView";

// A decimal number from 10001 to 4294967295 written without sign or leading zeros.
bool isAccountNumber(const std::string& text) {
    if (text.empty() || text.size() > 10 || text[0] == '0') return false;
    unsigned long long v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    return ec == std::errc() && end == text.data() + text.size() && v >= 10001 && v <= 4294967295ULL;
}

// The remembered credential as text; empty when absent.
std::string remembered(const char* name) {
    const Value v = CredentialStore::shared().get(name);
    return v.string() ? *v.string() : std::string();
}
}  // namespace

KivoLoginAlertView::KivoLoginAlertView(int type) : AlertView(), type_(type) {}

KivoLoginAlertView::~KivoLoginAlertView() = default;

void KivoLoginAlertView::start(Delegate delegate) {
    loginAlertDelegate_ = std::move(delegate);
    bgImage_ = variantPicture();
    std::weak_ptr<KivoLoginAlertView> weak = std::static_pointer_cast<KivoLoginAlertView>(shared_from_this());
    background_ = NotificationCenter::defaultCenter().addObserver("MyEnterBackgroundNotification",
                                                                  [weak](const Notification&) {
                                                                      if (auto me = weak.lock()) me->goBackground();
                                                                  });
}

ImagePtr KivoLoginAlertView::variantPicture() const {
    switch (type_) {
        case 5: return Image::named("lrc_select_bg.png");
        case 6: return Image::named("licensing_tips_no_btn.png");
        default: return Image::named("dialog_bg.png");
    }
}

std::shared_ptr<Label> KivoLoginAlertView::addTitle(const std::string& text) {
    auto l = addLabel({78, 30, 200, 24}, text, Font::system(22), kDarkBlue, "titleLabel");
    l->setTextAlignment(TextAlignment::Center);
    l->setShadowColor(Color::white().withAlpha(0.2));
    l->setShadowOffset({0, 1});
    return l;
}

std::shared_ptr<Label> KivoLoginAlertView::addLabel(const Rect& frame, const std::string& text, const Font& font,
                                                    const Color& colour, const std::string& name) {
    auto l = std::make_shared<Label>(frame);
    if (!name.empty()) l->setAccessibilityLabel(kName + name);
    l->setText(text);
    l->setFont(font);
    l->setTextColor(colour);
    l->setBackgroundColor(Color::clear());
    l->setTextAlignment(TextAlignment::Left);
    l->setNumberOfLines(0);
    addSubview(l);
    return l;
}

std::shared_ptr<TextField> KivoLoginAlertView::addField(const Rect& frame, const Font& font, const char* background,
                                                        const std::string& name) {
    auto f = dialog::makeField(frame, font.pointSize(), background, kName + name,
                               std::static_pointer_cast<KivoLoginAlertView>(shared_from_this()));
    addSubview(f);
    return f;
}

namespace {
std::shared_ptr<Button> dialogButton(const Rect& frame, const std::string& title, const char* normal,
                                     const char* highlighted, const std::string& name) {
    return dialog::makeButton(frame, title, normal, highlighted, 16, name.empty() ? std::string() : kName + name);
}
}  // namespace

void KivoLoginAlertView::addOkCancel(const std::string& okTitle, const char* okHighlighted) {
    std::weak_ptr<KivoLoginAlertView> weak = std::static_pointer_cast<KivoLoginAlertView>(shared_from_this());
    leftBtn_ = dialogButton({22, 219, 145, 44}, okTitle, "dlg_btn.png", okHighlighted, "leftBtn");
    leftBtn_->addAction([weak](Control* c) {
        if (auto me = weak.lock()) me->leftBtnPressed(c);
    }, control_event::TouchUpInside);
    addSubview(leftBtn_);
    rightBtn_ = dialogButton({189, 219, 145, 44}, "取消", "dlg_btn.png", "dlg_btn_hl.png", "rightBtn");
    rightBtn_->addAction([weak](Control* c) {
        if (auto me = weak.lock()) me->rightBtnPressed(c);
    }, control_event::TouchUpInside);
    addSubview(rightBtn_);
}

std::shared_ptr<Button> KivoLoginAlertView::addPictureButton(const Rect& frame, const std::string& name) {
    auto b = dialogButton(frame, "确定", "paypad_queding.png", "paypad_queding_hl.png", name);
    b->setBackgroundImage(Image::named("paypad_queding_hl.png"), control_state::Selected);
    std::weak_ptr<KivoLoginAlertView> weak = std::static_pointer_cast<KivoLoginAlertView>(shared_from_this());
    b->addAction([weak](Control* c) {
        if (auto me = weak.lock()) me->centerBtnPressed(c);
    }, control_event::TouchUpInside);
    addSubview(b);
    return b;
}

// Variant 0.
std::shared_ptr<KivoLoginAlertView> KivoLoginAlertView::initLoginVerifyAlertViewWithImage(ImagePtr picture,
                                                                                          const std::string&,
                                                                                          Delegate delegate) {
    auto a = std::make_shared<KivoLoginAlertView>(0);
    a->start(std::move(delegate));
    a->buildVerify(std::move(picture));
    return a;
}

void KivoLoginAlertView::buildVerify(ImagePtr picture) {
    addTitle("登录验证");
    addLabel({50, 90, 271, 20}, "请输入验证码:", Font::system(18), kSlate);
    auto pictureView = std::make_shared<ImageView>(Rect{54, 130, 0, 0});
    pictureView->setTag(kVerifyPictureTag);
    pictureView->setAccessibilityLabel(std::string(kName) + "verifyImage");
    if (picture) pictureView->setFrame({{54, 130}, picture->size()});
    pictureView->setImage(std::move(picture));
    addSubview(pictureView);
    verifyCodetextField_ = addField({167, 130, 168, 40}, Font::system(22), "favorite_code.png", "verifyCodetextField");
    verifyCodetextField_->setKeyboardType(KeyboardType::NumberPad);
    addOkCancel();
}

// Variant 1.
std::shared_ptr<KivoLoginAlertView> KivoLoginAlertView::initAlertViewWithMsg(const std::string& msg,
                                                                             Delegate delegate) {
    auto a = std::make_shared<KivoLoginAlertView>(1);
    a->start(std::move(delegate));
    a->buildLogoutConfirm(msg);
    return a;
}

void KivoLoginAlertView::buildLogoutConfirm(const std::string& msg) {
    contentLabel_ = addLabel({56, 50, 276, 112}, msg, Font::boldSystem(18), kSlate, "contentLabel");
    contentLabel_->setLineBreakMode(LineBreakMode::WordWrap);
    contentLabel_->setNumberOfLines(3);
    addOkCancel("注销", "dlg_btn_signout_hl.png");
}

// Variant 2.
std::shared_ptr<KivoLoginAlertView> KivoLoginAlertView::initOneBtnAlertViewWithMsg(const std::string& msg,
                                                                                   Delegate delegate) {
    auto a = std::make_shared<KivoLoginAlertView>(2);
    a->start(std::move(delegate));
    a->buildMessage(msg);
    return a;
}

void KivoLoginAlertView::buildMessage(const std::string& msg) {
    contentLabel_ = addLabel({56, 70, 271, 130}, msg, Font::boldSystem(16), kSlate, "contentLabel");
    contentLabel_->setNumberOfLines(8);
    ImagePtr normal = Image::named("paypad_queding.png");
    const Size s = normal ? normal->size() : Size{};
    addPictureButton({25, 215, s.width, s.height}, "");
}

// Variant 3.
std::shared_ptr<KivoLoginAlertView> KivoLoginAlertView::initInputFieldWithDelegate(Delegate delegate) {
    auto a = std::make_shared<KivoLoginAlertView>(3);
    a->start(std::move(delegate));
    a->buildNewList();
    return a;
}

void KivoLoginAlertView::buildNewList() {
    addTitle("新建列表");
    addLabel({26, 85, 271, 18}, "请输入播放歌单名称：", Font::system(18), kSlate);
    verifyCodetextField_ = addField({26, 128, 304, 42}, Font::system(20), "newlist_name.png", "verifyCodetextField");
    verifyCodetextField_->setPlaceholder("不超过10个汉字");
    addOkCancel();
}

// Variant 4.
std::shared_ptr<KivoLoginAlertView> KivoLoginAlertView::initInputFieldWithDelegate(Delegate delegate,
                                                                                   const std::string& songName,
                                                                                   const std::string& singerName) {
    auto a = std::make_shared<KivoLoginAlertView>(4);
    a->start(std::move(delegate));
    a->buildLyricSearch(songName, singerName);
    return a;
}

void KivoLoginAlertView::buildLyricSearch(const std::string& song, const std::string& singer) {
    addTitle("搜索歌词");
    auto prompt = addLabel({24, 84, 308, 20}, "请输入歌曲与歌手名称：", Font::system(18), kDarkBlue);
    prompt->setShadowColor(Color::white().withAlpha(0.2));
    prompt->setShadowOffset({0, 1});
    addLabel({24, 127, 100, 18}, "歌曲名", Font::system(16), kSlate);
    addLabel({24, 178, 100, 18}, "歌手名", Font::system(16), kSlate);
    verifyCodetextField_ =
        addField({93, 114, 239, 39}, Font::system(18), "dialog_login_input_bg.png", "verifyCodetextField");
    iSingerNameField_ = addField({93, 163, 239, 39}, Font::system(18), "dialog_login_input_bg.png", "iSingerNameField");
    for (auto* f : {verifyCodetextField_.get(), iSingerNameField_.get()}) f->setReturnKeyType(ReturnKeyType::Search);
    if (song.empty()) verifyCodetextField_->setPlaceholder("歌曲名称");
    else verifyCodetextField_->setText(song);
    if (singer.empty()) iSingerNameField_->setPlaceholder("歌手名称");
    else iSingerNameField_->setText(singer);
    addOkCancel();
}

// Variant 5.
std::shared_ptr<KivoLoginAlertView> KivoLoginAlertView::initLyricListWithDelegate(Delegate delegate) {
    auto a = std::make_shared<KivoLoginAlertView>(5);
    a->start(std::move(delegate));
    a->buildLyricList();
    return a;
}

void KivoLoginAlertView::buildLyricList() {
    std::weak_ptr<KivoLoginAlertView> weak = std::static_pointer_cast<KivoLoginAlertView>(shared_from_this());
    rightBtn_ = dialogButton({145, 355, 145, 44}, "取消", "dlg_btn.png", "dlg_btn_hl.png", "rightBtn");
    rightBtn_->addAction([weak](Control* c) {
        if (auto me = weak.lock()) me->rightBtnPressed(c);
    }, control_event::TouchUpInside);
    addSubview(rightBtn_);
}

void KivoLoginAlertView::SetLyricLabel(const std::optional<std::string>& song, const std::optional<std::string>& singer,
                                       int row) {
    const double top = 100.0 * row;
    addLabel({56, 75 + top, 271, 18}, "歌曲 : " + song.value_or("未知歌曲"), Font::system(18), kSlate);
    addLabel({56, 107 + top, 271, 18}, "歌手 : " + singer.value_or("未知歌手"), Font::system(18), kSlate);
    auto use = std::make_shared<Button>(ButtonType::Custom, Rect{330, 78 + top, 56, 38});
    use->setBackgroundImage(Image::named("lrc_use.png"), control_state::Normal);
    use->setBackgroundImage(Image::named("lrc_use_press.png"), control_state::Highlighted);
    use->setTitle("使用", control_state::Normal);
    use->setTag(row);
    std::weak_ptr<KivoLoginAlertView> weak = std::static_pointer_cast<KivoLoginAlertView>(shared_from_this());
    use->addAction([weak](Control* c) {
        if (auto me = weak.lock()) me->SelectBtnPressed(c);
    }, control_event::TouchUpInside);
    addSubview(use);
}

// Variant 6.
std::shared_ptr<KivoLoginAlertView> KivoLoginAlertView::initForbiddenViewWithDelegate(Delegate delegate) {
    auto a = std::make_shared<KivoLoginAlertView>(6);
    a->start(std::move(delegate));
    a->buildForbidden();
    return a;
}

void KivoLoginAlertView::buildForbidden() { rightBtn_ = addPictureButton({80, 415, 302, 45}, "rightBtn"); }

// Variant 7.
std::shared_ptr<KivoLoginAlertView> KivoLoginAlertView::initLoginViewWithDelegate(Delegate delegate) {
    auto a = std::make_shared<KivoLoginAlertView>(7);
    a->start(std::move(delegate));
    a->buildAccountForm();
    return a;
}

void KivoLoginAlertView::buildAccountForm() {
    addTitle("设置Kivo号码");
    addLabel({56, 92, 271, 18}, "帐 号：", Font::system(18), kSlate);
    addLabel({56, 143, 100, 18}, "密 码：", Font::system(18), kSlate);
    verifyCodetextField_ = addField({118, 80, 230, 41}, Font::system(20), "newlist_name.png", "verifyCodetextField");
    iSingerNameField_ = addField({118, 133, 230, 41}, Font::system(20), "newlist_name.png", "iSingerNameField");
    iSingerNameField_->setSecureTextEntry(true);
    savePwdChecked_ = true;
    verifyCodetextField_->setText(remembered(kKivoIDKEY));
    const std::string digest = remembered(kKivoPEDKEY);
    const int64_t length = CredentialStore::shared().get(kKivoPWDLENGTHKEY).integer().value_or(0);
    if (length > 0 && size_t(length) < utf16Length(digest)) iSingerNameField_->setText(utf16Prefix(digest, size_t(length)));
    else iSingerNameField_->setText(digest);
    loginErrorInfo_ = addLabel({230, 170, 160, 50}, "*用户名密码错误。\n请重新输入。", Font::system(15), Color::rgb255(255, 0, 0),
                               "loginErrorInfo");
    loginErrorInfo_->setNumberOfLines(2);
    loginErrorInfo_->setHidden(true);
    addOkCancel();
}

void KivoLoginAlertView::show() {
    auto keep = shared_from_this();
    AlertView::show();
    if (type_ == 0 || type_ == 3 || type_ == 4 || type_ == 7)
        if (verifyCodetextField_) verifyCodetextField_->becomeFirstResponder();
    bgImage_ = variantPicture();
    sizeToPicture(false);
}

void KivoLoginAlertView::showList() {
    AlertView::show();
    bgImage_ = variantPicture();
    if (bgImage_) setBounds({{0, 0}, bgImage_->size()});
}

void KivoLoginAlertView::sizeToPicture(bool atLayout) {
    if (!bgImage_) return;
    const Size s = bgImage_->size();
    const bool flat = atLayout ? (type_ == 0 || type_ == 1 || type_ == 5 || type_ == 6 || type_ == 7) : type_ == 1;
    if (flat) setBounds({0, 0, s.width, s.height});
    else setBounds({0, -kRaise, s.width, s.height + kRaise});
}

void KivoLoginAlertView::layoutSubviews() {
    bgImage_ = variantPicture();
    sizeToPicture(true);
}

void KivoLoginAlertView::didAddSubview(View* view) {
    // The platform's own pictures would show through the alert's; the verification picture stays.
    if (dynamic_cast<ImageView*>(view) && view->tag() != kVerifyPictureTag) view->setHidden(true);
}

void KivoLoginAlertView::draw(cairo_t* cr, const Rect&) {
    if (ImagePtr p = variantPicture()) p->drawAtPoint(cr, {0, 0});
}

void KivoLoginAlertView::close() {
    auto keep = shared_from_this();
    for (auto* f : {verifyCodetextField_.get(), iSingerNameField_.get()})
        if (f && f->isFirstResponder()) f->resignFirstResponder();
    dismissWithClickedButtonIndex(0, false);
}

void KivoLoginAlertView::goBackground() {
    if (type_ == 3) return;
    close();
}

std::string KivoLoginAlertView::inputContent() const {
    return verifyCodetextField_ ? trimWhitespaceAndNewlines(verifyCodetextField_->text()) : std::string();
}

std::string KivoLoginAlertView::GetSingerName() const {
    return iSingerNameField_ ? trimWhitespaceAndNewlines(iSingerNameField_->text()) : std::string();
}

void KivoLoginAlertView::showSpinnerIn(Button* button) {
    auto spinner = std::make_shared<ActivityIndicatorView>(ActivityIndicatorStyle::Gray);
    spinner->sizeToFit();
    const Size s = spinner->bounds().size;
    const Rect b = button->bounds();
    spinner->setFrame({b.width() - 20 - s.width, (b.height() - s.height) / 2, s.width, s.height});
    button->addSubview(spinner);
    spinner->startAnimating();
}

void KivoLoginAlertView::leftBtnPressed(Control* sender) {
    auto keep = shared_from_this();
    if (type_ == 4 && (!verifyCodetextField_ || verifyCodetextField_->text().empty())) return;
    if (type_ == 0 && inputContent().empty()) return;
    auto d = loginAlertDelegate_.lock();
    if (type_ == 7 && d) {
        const std::string account = inputContent();
        const size_t passwordLength = utf16Length(GetSingerName());
        if (!isAccountNumber(account) || passwordLength < 1 || passwordLength > kPasswordLimit) {
            loginErrorInfo_->setHidden(false);
            return;
        }
    }
    if (d && d->leftBtnPressedInAlertView(this)) {
        if (type_ == 7)
            if (auto* b = dynamic_cast<Button*>(sender)) {
                b->setEnabled(false);
                showSpinnerIn(b);
            }
        return;
    }
    close();
}

void KivoLoginAlertView::rightBtnPressed(Control*) {
    auto keep = shared_from_this();
    if (auto d = loginAlertDelegate_.lock())
        if (d->rightBtnPressedInAlertView(this)) return;
    close();
}

void KivoLoginAlertView::centerBtnPressed(Control*) {
    auto keep = shared_from_this();
    if (type_ != 6)
        if (auto d = loginAlertDelegate_.lock())
            if (d->centerBtnPressedInAlertView(this)) return;
    close();
}

void KivoLoginAlertView::SelectBtnPressed(Control* sender) {
    auto keep = shared_from_this();
    iIndex_ = sender ? sender->tag() : 0;
    if (auto d = loginAlertDelegate_.lock())
        if (d->rightBtnPressedInAlertView(this)) return;
    close();
}

void KivoLoginAlertView::savePwdBtnPressed(Control*) {
    savePwdChecked_ = true;
    UserDefaults::standard().setBool("kSAVEPWDKEY", true);
}

void KivoLoginAlertView::setMessage(const std::optional<std::string>& text) {
    if (contentLabel_) contentLabel_->setText(text.value_or(""));
}

void KivoLoginAlertView::changeTitle() { setTitle("setTitle..."); }

bool KivoLoginAlertView::textFieldShouldChangeCharactersInRange(TextField* field, TextRange range,
                                                                const std::string& replacement) {
    const size_t length = utf16Length(field->text());
    switch (type_) {
        case 0: return length < kVerifyCodeLimit;
        case 4:
            if (field == verifyCodetextField_.get() && leftBtn_)
                leftBtn_->setEnabled(length - range.length + utf16Length(replacement) > 0);
            return true;
        case 7:
            loginErrorInfo_->setHidden(true);
            if (field == verifyCodetextField_.get())
                return login_input::accountFieldAccepts(field->text(), range, replacement);
            return login_input::passwordFieldAccepts(field->text(), replacement, kPasswordLimit);
        default: {
            const size_t after = length - range.length + utf16Length(replacement);
            return after <= length || after <= kNameLimit;
        }
    }
}

bool KivoLoginAlertView::textFieldShouldReturn(TextField* field) {
    auto keep = shared_from_this();
    field->resignFirstResponder();
    leftBtnPressed(leftBtn_.get());
    return true;
}

bool KivoLoginAlertView::textFieldShouldClear(TextField* field) {
    if (type_ == 4 && field == verifyCodetextField_.get() && leftBtn_) leftBtn_->setEnabled(false);
    return true;
}
