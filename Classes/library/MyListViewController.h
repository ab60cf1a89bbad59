#pragma once
// The local-music tab: the device library and the user's own lists.
#include "shell/SectionScreen.h"

class MyListViewController : public SectionScreen {
public:
    // The main screen; not retained.
    std::weak_ptr<kit::ViewController> iParent() const { return iParent_; }
    void setIParent(std::weak_ptr<kit::ViewController> p) { iParent_ = std::move(p); }

private:
    std::weak_ptr<kit::ViewController> iParent_;
};
