/*
 * Hosts an AccountPanelView in a transparent root view of the same size and acts as its delegate.
 * Taps come back from the view; logging out goes through UserManager before the panel is
 * dismissed.
 */
#include "account/AccountPanelController.h"

#include "account/UserManager.h"

void AccountPanelController::loadView() {
    auto v = kit::View::make(kit::Rect{0, 0, AccountPanelView::kWidth, AccountPanelView::kHeight});
    v->setBackgroundColor(kit::Color::clear());
    setView(v);
    // The controller must already be owned by a shared_ptr here. The panel view gets a weak
    // pointer, so the two do not keep each other alive.
    auto me = std::static_pointer_cast<AccountPanelController>(shared_from_this());
    panelView_ = AccountPanelView::create({0, 0, AccountPanelView::kWidth, AccountPanelView::kHeight},
                                          std::weak_ptr<AccountPanelViewDelegate>(me));
    panelView_->setBackgroundColor(kit::Color::clear());
    v->addSubview(panelView_);
}

void AccountPanelController::viewWillAppear(bool) { orientation_ = interfaceOrientation(); }

void AccountPanelController::willRotateToInterfaceOrientation(int orientation, double) { orientation_ = orientation; }

void AccountPanelController::logoutButtonPressed() {
    UserManager::shareUserManager().onLogout();
    dismissViewControllerAnimated(true);
}

void AccountPanelController::cancelButtonPressed() { dismissViewControllerAnimated(true); }
