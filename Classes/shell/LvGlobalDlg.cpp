/*
 * Builds one modal dialog in eight variants, numbered 0 to 7, on top of VariantDialog, which
 * receives the layout from here. Each factory goes through make, which stores the weak delegate,
 * picks the background picture and subscribes to the background notification, and then adds the
 * variant's texts or picture. Those values must be in place before loadView runs, because it hands
 * them to buildContent. Button presses go to the delegate through delegateTakes, and the delegate
 * may close the dialog from inside that call.
 */
#include "shell/LvGlobalDlg.h"

#include "kit/ui/Font.h"
#include "kit/ui/ImageView.h"
#include "shell/DialogWidgets.h"

using namespace kit;

namespace {
// Designated initialisers have to follow the order in which Layout declares its fields, so a new
// entry can't be put just anywhere.
VariantDialog::Layout dialogLayout() {
    return {.name = "dcLvGlobalDlg",
            .buttonFontSize = 18,
            .everyVariantHasTitleAndButtons = true,
            .logoutMessage = {29, 84, 276, 112},
            .message = Font::boldSystem(18),
            .messageColour = dialog::darkBlue(),
            .messageShadow = true,
            .newListField = {26, 123, 304, 42},
            .newListFontSize = 18,
            .lyricListCancel = {145, 355, 143, 46},
            .accountFieldBackground = "dialog_login_input_bg.png"};
}
}  // namespace

LvGlobalDlg::LvGlobalDlg(int type) : VariantDialog(type, dialogLayout()) {}

LvGlobalDlg::~LvGlobalDlg() = default;

// The cast is unchecked but holds, since this object is an LvGlobalDlg. shared_from_this needs a
// shared owner, which make provides.
std::shared_ptr<VariantDialog> LvGlobalDlg::dialogPtr() {
    return std::static_pointer_cast<LvGlobalDlg>(shared_from_this());
}

// Common start of all the factories. The observer captures a weak pointer, so the subscription
// alone doesn't keep a closed dialog alive, and a late notification finds nothing to act on.
std::shared_ptr<LvGlobalDlg> LvGlobalDlg::make(int type, Delegate delegate) {
    auto d = std::make_shared<LvGlobalDlg>(type);
    std::weak_ptr<LvGlobalDlg> weak = d;
    d->backgroundObservation_ = NotificationCenter::defaultCenter().addObserver("MyEnterBackgroundNotification",
                                                                     [weak](const Notification&) {
                                                                         if (auto me = weak.lock()) me->goBackground();
                                                                     });
    d->dlgDelegate_ = std::move(delegate);
    d->bgImage_ = variantPicture(type);
    return d;
}

std::shared_ptr<LvGlobalDlg> LvGlobalDlg::initLoginVerifyWithImage(ImagePtr picture, const std::string&,
                                                                   Delegate delegate) {
    auto d = make(0, std::move(delegate));
    d->imgData_ = std::move(picture);
    return d;
}

std::shared_ptr<LvGlobalDlg> LvGlobalDlg::initWithMsg(const std::string& msg, Delegate delegate) {
    auto d = make(1, std::move(delegate));
    d->showStr1_ = msg;
    return d;
}

std::shared_ptr<LvGlobalDlg> LvGlobalDlg::initOneBtnWithMsg(const std::string& msg, Delegate delegate) {
    auto d = make(2, std::move(delegate));
    d->showStr1_ = msg;
    return d;
}

std::shared_ptr<LvGlobalDlg> LvGlobalDlg::initInputFieldWithDelegate(Delegate delegate) {
    return make(3, std::move(delegate));
}

// The two text fields change meaning with the type: song and singer here in type 4, kivo and pwd
// in type 7, while types 1 and 2 keep their message in the first.
std::shared_ptr<LvGlobalDlg> LvGlobalDlg::initInputFieldWithDelegate(Delegate delegate, const std::string& song,
                                                                     const std::string& singer) {
    auto d = make(4, std::move(delegate));
    d->showStr1_ = song;
    d->showStr2_ = singer;
    return d;
}

std::shared_ptr<LvGlobalDlg> LvGlobalDlg::initLyricListWithDelegate(Delegate delegate, const std::any&) {
    return make(5, std::move(delegate));
}

std::shared_ptr<LvGlobalDlg> LvGlobalDlg::initForbiddenViewWithDelegate(Delegate delegate) {
    return make(6, std::move(delegate));
}

std::shared_ptr<LvGlobalDlg> LvGlobalDlg::initLoginViewWithDelegate(Delegate delegate, const std::string& kivo,
                                                                    const std::string& pwd) {
    auto d = make(7, std::move(delegate));
    d->showStr1_ = kivo;
    d->showStr2_ = pwd;
    return d;
}

void LvGlobalDlg::loadView() {
    auto v = View::make(Rect{0, 0, kWidth, kHeight});
    v->setBackgroundColor(Color::clear());
    setView(v);
    background_ = std::make_shared<ImageView>(bgImage_);
    // Without a picture the background gets an empty size instead of a null access.
    background_->setFrame({{0, 0}, bgImage_ ? bgImage_->size() : Size{}});
    v->addSubview(background_);
    buildContent(imgData_, showStr1_, showStr1_, showStr2_);
}

void LvGlobalDlg::viewDidLoad() {
    // These types start with the cursor in their first field, if buildContent made one.
    if (type() == 0 || type() == 3 || type() == 4 || type() == 7)
        if (firstField()) firstField()->becomeFirstResponder();
}

// Does nothing except for types 3 and 4, so a caller may use it on any variant once the view is
// presented.
void LvGlobalDlg::resizeAfterAll() {
    if (type() != 3 && type() != 4) return;
    dialog::fitSheet(*view(), kWidth, kHeight);
}

// Returns the delegate's own answer, or false when the delegate is unset or already gone. The
// locked pointer keeps the delegate alive during the call.
bool LvGlobalDlg::delegateTakes(Press which) {
    auto d = dlgDelegate_.lock();
    if (!d) return false;
    switch (which) {
        case Press::Left: return d->leftBtnPressed(this);
        case Press::Right: return d->rightBtnPressed(this);
        default: return d->centerBtnPressed(this);
    }
}

void LvGlobalDlg::close() {
    // Dismissing may drop the last outside owner; this reference keeps the object alive until the
    // method returns.
    auto keep = shared_from_this();
    resignFields();
    dismissViewControllerAnimated(true);
}

void LvGlobalDlg::closeWithoutAnimation() {
    auto keep = shared_from_this();
    dismissViewControllerAnimated(false);
}

void LvGlobalDlg::goBackground() {
    // The new-list dialog stays open in the background, along with the name being typed; every
    // other type is dismissed without animation.
    if (type() == 3) return;
    auto keep = shared_from_this();
    resignFields();
    dismissViewControllerAnimated(false);
}
