#pragma once
// The online tab's music-video page, "MV". Until its content is built it shows a clear view.
// Main thread only.
#include "shell/SectionScreen.h"

class MVPageVC : public SectionPage {};
