#pragma once
// The online tab's hot singers page, "热门歌手". Until its content is built it shows a clear
// view. Main thread only.
#include "shell/SectionScreen.h"

class HotSingerCategoryVC : public SectionPage {};
