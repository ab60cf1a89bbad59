#pragma once
// The region notice: the panel a section shows in place of its online content while the service
// refuses the user's region. Every section that offers online content builds it here, so the
// notice reads the same everywhere. Main thread only.
#include <memory>

#include "kit/ui/ImageView.h"

// The panel at (239, 66, 546, 441), hidden: the notice picture holding the title "提  示" and the
// body, the English paragraph above the Chinese one. The owner adds it above its content, places
// it for each orientation and shows it while the refusal lasts.
std::shared_ptr<kit::ImageView> makeRegionNoticeView();
