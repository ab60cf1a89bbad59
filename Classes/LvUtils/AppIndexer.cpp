/*
 * Gets the shared AppIndexer from kit's SharedInstance and lets tests reset it.
 */
#include "LvUtils/AppIndexer.h"

#include "kit/core/SharedInstance.h"

std::shared_ptr<AppIndexer> AppIndexer::sharedAppIndexer() { return kit::SharedInstance<AppIndexer>::get(); }

void AppIndexer::resetSharedForTesting() { kit::SharedInstance<AppIndexer>::reset(); }
