#include "LvUtils/LirvoFileManager.h"

#include <mutex>
#include <optional>

#include "LvUtils/FileHelper.h"

namespace {

std::mutex gKeptMutex;
std::optional<std::string> gArtistDir;
std::optional<std::string> gAlbumDir;

void makeExcluded(const std::string& path) {
    if (path.empty() || FileHelper::dirIsExistWithPath(path)) return;
    FileHelper::createDirWithPath(path);
    FileHelper::addSkipBackupAttributeToItemAtPath(path);
}

// The folder and its "big" subfolder, made on the first call; the path kept afterwards.
std::string keptWithBig(std::optional<std::string>& kept, const char* name) {
    std::lock_guard lock(gKeptMutex);
    if (!kept) {
        kept = FileHelper::getFullFilePath(name);
        makeExcluded(*kept);
        makeExcluded(*kept + "/big");
    }
    return *kept;
}

}  // namespace

std::string LirvoFileManager::getMusicDirPath() { return FileHelper::getFullFilePath("iMusic"); }

std::string LirvoFileManager::getArtistDirPath() { return keptWithBig(gArtistDir, "iArtist"); }

std::string LirvoFileManager::getArtistBigDirPath() { return FileHelper::getFullFilePath("iArtist/big"); }

std::string LirvoFileManager::getAlbumDirPath() { return keptWithBig(gAlbumDir, "iAlbum"); }

std::string LirvoFileManager::getAlbumBigDirPath() { return FileHelper::getFullFilePath("iAlbum/big"); }

void LirvoFileManager::resetForTesting() {
    std::lock_guard lock(gKeptMutex);
    gArtistDir.reset();
    gAlbumDir.reset();
}
