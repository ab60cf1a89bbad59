#include "library/LocalCategoryVC.h"

#include "shell/OrientationLayout.h"

void LocalCategoryVC::loadView() { setView(makeClearView({0, 0, 1024, 627})); }
