#pragma once
// Whether a player screen's download button offers a song: an online song with download rights
// that the download manager does not hold yet (at the asked quality). Main thread only.
#include "LvModel/LvMediaInfo.h"

bool offersDownload(const LvMediaInfo& song);
