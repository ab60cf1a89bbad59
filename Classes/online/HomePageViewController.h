#pragma once
// The online tab's first page, "新歌推荐": the advert carousel and the recommended songs. Until
// its content is built it shows a clear view. Main thread only.
#include "shell/SectionScreen.h"

class HomePageViewController : public SectionPage {};
