#include "player/MusicDownloadManager.h"

#include "LvUtils/FileManager.h"
#include "kit/store/KeyedArchive.h"

namespace {

MusicDownloadManager* gShared = nullptr;

std::vector<DownloadTaskPtr> loadTasks(const std::string& path) {
    std::vector<DownloadTaskPtr> tasks;
    kit::Value root = kit::KeyedUnarchiver::unarchiveObjectWithFile(path);
    if (const kit::Array* items = root.array())
        for (const kit::Value& v : *items)
            if (auto t = v.objectAs<DownloadTask>()) tasks.push_back(std::move(t));
    return tasks;
}

}  // namespace

MusicDownloadManager& MusicDownloadManager::getInstance() {
    if (!gShared) gShared = new MusicDownloadManager();
    return *gShared;
}

void MusicDownloadManager::resetForTesting() {
    delete gShared;
    gShared = nullptr;
}

MusicDownloadManager::MusicDownloadManager() { loadHistoryTask(); }

void MusicDownloadManager::loadHistoryTask() {
    DownloadTask::registerArchiveClass();
    const std::string dir = FileManager::sharedFileManager()->getConfigFileDir();
    finishDLTaskArray_ = loadTasks(dir + "dlFinishTask");
    unfinishDLTaskArray_ = loadTasks(dir + "dlUnFinishTask");
}

std::optional<std::string> MusicDownloadManager::getContainsFinishTaskQueueFileName(const std::string& musicId,
                                                                                    int32_t qualityType) {
    for (auto& t : finishDLTaskArray_)
        if (t->dlId() && *t->dlId() == musicId && t->qualityType() == qualityType) return t->getAbsFilePath();
    return std::nullopt;
}

bool MusicDownloadManager::canDownloadAble(const std::string& musicId, int32_t hq) const {
    bool standardHeld = false, highHeld = false;
    for (const auto* list : {&finishDLTaskArray_, &unfinishDLTaskArray_})
        for (auto& t : *list) {
            if (!t->dlId() || *t->dlId() != musicId) continue;
            (t->qualityType() > 0 ? highHeld : standardHeld) = true;
        }
    return !standardHeld || (hq > 0 && !highHeld);
}
