#pragma once
// The online tab's radio page, "音乐电台". It opens no dialog, so the tab gives it no parent.
// Until its content is built it shows a clear view. Main thread only.
#include "shell/SectionScreen.h"

class RadioCategoryVC : public SectionPage {};
