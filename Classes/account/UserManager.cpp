#include "account/UserManager.h"

namespace {
UserManager* gShared = nullptr;
}

UserManager& UserManager::shareUserManager() {
    if (!gShared) gShared = new UserManager();
    return *gShared;
}

void UserManager::resetForTesting() {
    delete gShared;
    gShared = nullptr;
}
