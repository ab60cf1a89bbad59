#include "protocol/CSessionMgr.h"

namespace {
std::mutex gSharedMutex;
CSessionMgr* gShared = nullptr;
}  // namespace

CSessionMgr& CSessionMgr::SharedInstance() {
    std::lock_guard lock(gSharedMutex);
    if (!gShared) gShared = new CSessionMgr();
    return *gShared;
}

void CSessionMgr::resetForTesting() {
    std::lock_guard lock(gSharedMutex);
    delete gShared;
    gShared = nullptr;
}

std::optional<std::string> CSessionMgr::GetUserID() { return iUserID_; }
