#pragma once
// The online catalogue tab.
#include "shell/SectionScreen.h"

class NetMusicViewController : public SectionScreen {
};
