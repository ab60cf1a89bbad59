#pragma once
// The full-screen player: the container the root stack shows above the main screen while the
// user looks at the song now playing. A new one is made each time the screen opens.
#include "kit/ui/ViewController.h"

class FullViewController : public kit::ViewController {
public:
    static constexpr int kViewTag = 2004;
};
