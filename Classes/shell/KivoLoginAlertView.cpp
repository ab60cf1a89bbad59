/*
 * Creates, sizes, draws and dismisses an alert whose look follows from one variant number. The
 * factories pass that number and their texts to make(), which subscribes the new object to the
 * background notification and then has the inherited code build the content. Later the same number
 * picks the picture, the bounds and whether the keyboard opens. Button presses reach the delegate
 * through delegateTakes(). The alert must be owned by a shared_ptr, because show(), close() and
 * dialogPtr() call shared_from_this().
 */
#include "shell/KivoLoginAlertView.h"

#include "kit/ui/Font.h"
#include "shell/DialogWidgets.h"

using namespace kit;

namespace {
// Members left out here keep the defaults of Layout. The named ones must stay in the order in
// which Layout declares them, or the designated initialisers do not compile.
VariantDialog::Layout alertLayout() {
    return {.name = "dcKivoLoginAlertView",
            .buttonFontSize = 16,
            .everyVariantHasTitleAndButtons = false,
            .logoutMessage = {56, 50, 276, 112},
            .message = Font::boldSystem(16),
            .messageColour = Color::rgb255(58, 75, 91),
            .messageShadow = false,
            .newListField = {26, 128, 304, 42},
            .newListFontSize = 20,
            .lyricListCancel = {145, 355, 145, 44},
            .accountFieldBackground = "newlist_name.png"};
}
}  // namespace

// No content is built here: shared_from_this() cannot work until a shared_ptr owns the object, so
// make() does the rest. The constructor has to be public for make_shared.
KivoLoginAlertView::KivoLoginAlertView(int type) : AlertView(), VariantDialog(type, alertLayout()) {}

KivoLoginAlertView::~KivoLoginAlertView() = default;

// The result shares ownership with every other pointer to the alert. shared_from_this() yields a
// base pointer, so it is cast down to this class before it converts to VariantDialog.
std::shared_ptr<VariantDialog> KivoLoginAlertView::dialogPtr() {
    return std::static_pointer_cast<KivoLoginAlertView>(shared_from_this());
}

std::shared_ptr<KivoLoginAlertView> KivoLoginAlertView::make(int type, Delegate delegate, ImagePtr picture,
                                                             const std::string& message, const std::string& song,
                                                             const std::string& singer) {
    auto a = std::make_shared<KivoLoginAlertView>(type);
    a->loginAlertDelegate_ = std::move(delegate);
    a->bgImage_ = variantPicture(type);
    // The alert owns the observation, so a strong capture would keep the alert alive for good.
    // With the weak one, a notification that comes after its end does nothing.
    std::weak_ptr<KivoLoginAlertView> weak = a;
    a->background_ = NotificationCenter::defaultCenter().addObserver("MyEnterBackgroundNotification",
                                                                     [weak](const Notification&) {
                                                                         if (auto me = weak.lock()) me->goBackground();
                                                                     });
    a->buildContent(std::move(picture), message, song, singer);
    return a;
}

std::shared_ptr<KivoLoginAlertView> KivoLoginAlertView::initLoginVerifyAlertViewWithImage(ImagePtr picture,
                                                                                          const std::string&,
                                                                                          Delegate delegate) {
    return make(0, std::move(delegate), std::move(picture));
}

std::shared_ptr<KivoLoginAlertView> KivoLoginAlertView::initAlertViewWithMsg(const std::string& msg,
                                                                             Delegate delegate) {
    return make(1, std::move(delegate), nullptr, msg);
}

std::shared_ptr<KivoLoginAlertView> KivoLoginAlertView::initOneBtnAlertViewWithMsg(const std::string& msg,
                                                                                   Delegate delegate) {
    return make(2, std::move(delegate), nullptr, msg);
}

std::shared_ptr<KivoLoginAlertView> KivoLoginAlertView::initInputFieldWithDelegate(Delegate delegate) {
    return make(3, std::move(delegate));
}

std::shared_ptr<KivoLoginAlertView> KivoLoginAlertView::initInputFieldWithDelegate(Delegate delegate,
                                                                                   const std::string& songName,
                                                                                   const std::string& singerName) {
    return make(4, std::move(delegate), nullptr, "", songName, singerName);
}

std::shared_ptr<KivoLoginAlertView> KivoLoginAlertView::initLyricListWithDelegate(Delegate delegate) {
    return make(5, std::move(delegate));
}

std::shared_ptr<KivoLoginAlertView> KivoLoginAlertView::initForbiddenViewWithDelegate(Delegate delegate) {
    return make(6, std::move(delegate));
}

std::shared_ptr<KivoLoginAlertView> KivoLoginAlertView::initLoginViewWithDelegate(Delegate delegate) {
    return make(7, std::move(delegate));
}

// A delegate that has gone away counts as not taking the button. Any press other than left or
// right goes to the centre callback.
bool KivoLoginAlertView::delegateTakes(Press which) {
    auto d = loginAlertDelegate_.lock();
    if (!d) return false;
    switch (which) {
        case Press::Left: return d->leftBtnPressedInAlertView(this);
        case Press::Right: return d->rightBtnPressedInAlertView(this);
        default: return d->centerBtnPressedInAlertView(this);
    }
}

void KivoLoginAlertView::show() {
    auto keep = shared_from_this();
    AlertView::show();
    // These variants open with the keyboard up for their first field, if that field exists.
    if (type() == 0 || type() == 3 || type() == 4 || type() == 7)
        if (firstField()) firstField()->becomeFirstResponder();
    bgImage_ = variantPicture(type());
    sizeToPicture(false);
}

void KivoLoginAlertView::showList() {
    AlertView::show();
    bgImage_ = variantPicture(type());
    if (bgImage_) setBounds({{0, 0}, bgImage_->size()});
}

// Without a picture the bounds stay as they are. For a picture of 300 x 200, the flat case gives
// {0, 0, 300, 200} and the raised one {0, -55, 300, 255}: the origin of -55 puts the content 55
// points below the top edge. From show() only variant 1 is flat; at layout 2, 3 and 4 are the
// raised ones.
void KivoLoginAlertView::sizeToPicture(bool atLayout) {
    if (!bgImage_) return;
    const Size s = bgImage_->size();
    const int t = type();
    const bool flat = atLayout ? (t == 0 || t == 1 || t == 5 || t == 6 || t == 7) : t == 1;
    if (flat) setBounds({0, 0, s.width, s.height});
    else setBounds({0, -kRaise, s.width, s.height + kRaise});
}

void KivoLoginAlertView::layoutSubviews() {
    bgImage_ = variantPicture(type());
    setNeedsDisplay();
    sizeToPicture(true);
}

// The tag is read at the moment of adding, so the verification picture must carry its tag before
// it is added, or it is hidden like the others.
void KivoLoginAlertView::didAddSubview(View* view) {
    // The platform's own pictures would show through the alert's; the verification picture stays.
    if (dynamic_cast<ImageView*>(view) && view->tag() != kVerifyPictureTag) view->setHidden(true);
}

// The picture is looked up afresh by variant, so bgImage_ affects only the size, not what is
// painted.
void KivoLoginAlertView::draw(cairo_t* cr, const Rect&) {
    if (ImagePtr p = variantPicture(type())) p->drawAtPoint(cr, {0, 0});
}

// The extra reference keeps the alert alive to the end of the call, even if dismissal drops the
// last other one. The fields give up the keyboard while the alert is still up.
void KivoLoginAlertView::close() {
    auto keep = shared_from_this();
    resignFields();
    dismissWithClickedButtonIndex(0, false);
}

void KivoLoginAlertView::goBackground() {
    if (type() == 3) return;
    close();
}

void KivoLoginAlertView::changeTitle() { setTitle("setTitle..."); }
