#pragma once
// The search tab.
#include "shell/SectionScreen.h"

class SearchMusicViewController : public SectionScreen {
};
