/*
 * Names the application's data folders and creates those that are missing, marking the ones it
 * makes as excluded from backup. Some getters only build a path, some check the folder on every
 * call, and some go through a process-wide map that remembers the path after the first call.
 * validateLirvoDirs adds missing folders and reports on the database file, while createLirvoDir
 * wipes the main folders and starts an empty database file. The map is shared by all threads and
 * must be touched only under gKeptMutex.
 */
#include "LvUtils/LirvoFileManager.h"

#include <map>
#include <mutex>

#include "LvUtils/FileHelper.h"
#include "kit/core/Log.h"
#include "kit/core/SharedInstance.h"
#include "kit/store/Files.h"

namespace {

const char* const kDescription = "<LirvoFileManager>";

// Paths computed once and answered for the rest of the process.
std::mutex gKeptMutex;
// The map is allocated once and never deleted, so it stays usable even while static objects are
// being destroyed at exit. Callers hold gKeptMutex.
std::map<std::string, std::string>& keptPaths() {
    static auto* kept = new std::map<std::string, std::string>();
    return *kept;
}

// Creation comes first because the backup mark is set on an item that exists.
void makeExcludedDir(const std::string& path) {
    if (path.empty()) return;
    FileHelper::createDirWithPath(path);
    FileHelper::addSkipBackupAttributeToItemAtPath(path);
}

// A folder that already exists is left alone, so the mark is set only on one made here. The path
// is returned in either case.
std::string ensured(const std::string& name) {
    std::string path = FileHelper::getFullFilePath(name);
    if (!path.empty() && !FileHelper::dirIsExistWithPath(path)) makeExcludedDir(path);
    return path;
}

// The lock is held through the creation as well, so two threads asking first for the same folder
// do not both make it. The key is the name alone, and the subfolder in `also` is looked at only on
// the first call: for "iArtist" with "big", "iArtist" is made, then "iArtist/big", and "iArtist"
// is the path kept and returned.
std::string keptEnsured(const std::string& name, const std::string& also = {}) {
    std::lock_guard lock(gKeptMutex);
    auto& kept = keptPaths();
    auto it = kept.find(name);
    if (it != kept.end()) return it->second;
    std::string path = ensured(name);
    if (!also.empty()) ensured(name + "/" + also);
    kept.emplace(name, path);
    return path;
}

// Removes what the folder held and makes it again, empty.
void recreate(const std::string& path, const char* line) {
    kit::log::info(line, kDescription);
    if (path.empty()) return;
    if (FileHelper::dirIsExistWithPath(path)) FileHelper::deleteDirWithPath(path);
    makeExcludedDir(path);
}

// Builds the path without logging, so that validateLirvoDirs can test for the file without the log
// line getDBPath writes.
std::string databasePath() { return kit::Files::join(FileHelper::getLirvoDatabaseDirPath(), "lirvo.sqlite"); }

}  // namespace

std::shared_ptr<LirvoFileManager> LirvoFileManager::sharedLirvoFileManager() {
    return kit::SharedInstance<LirvoFileManager>::get();
}

void LirvoFileManager::resetForTesting() {
    {
        // The kept paths live outside the shared instance, so resetting that alone would leave
        // them in place. The inner block frees the lock before the reset.
        std::lock_guard lock(gKeptMutex);
        keptPaths().clear();
    }
    kit::SharedInstance<LirvoFileManager>::reset();
}

std::string LirvoFileManager::getMusicDirPath() { return FileHelper::getFullFilePath("iMusic"); }
std::string LirvoFileManager::getTempMusicDirPath() { return FileHelper::getFullFilePath("iTemp"); }
// Kivo number 42 gives "iTemp/42". The folder is not created here, and createLirvoDir deletes it
// along with the rest of "iTemp".
std::string LirvoFileManager::getMusicKivoFriendImgFolder(unsigned long kivoNum) {
    return FileHelper::getFullFilePath("iTemp/" + std::to_string(kivoNum));
}
std::string LirvoFileManager::getClusterDirPath() { return FileHelper::getFullFilePath("iCluster"); }
std::string LirvoFileManager::getFocusDirPath() { return FileHelper::getFullFilePath("iFocus"); }
std::string LirvoFileManager::getRadioXmlFilePath() { return FileHelper::getFullFilePath("radio.xml"); }
std::string LirvoFileManager::getRadioTmpXmlFilePath() { return FileHelper::getFullFilePath("radio.tmp"); }
std::string LirvoFileManager::getArtistBigDirPath() { return FileHelper::getFullFilePath("iArtist/big"); }
std::string LirvoFileManager::getAlbumBigDirPath() { return FileHelper::getFullFilePath("iAlbum/big"); }

std::string LirvoFileManager::getFlashScreenDirPath() { return ensured("iFlashScreen"); }
std::string LirvoFileManager::getAppRecommendDirPath() { return ensured("appRec"); }
std::string LirvoFileManager::getBannerDirPath() { return keptEnsured("iBanner"); }
std::string LirvoFileManager::getChannelDirPath() { return keptEnsured("iChannel"); }
std::string LirvoFileManager::getChannelImageDirPath() { return keptEnsured("iChannel/image"); }
std::string LirvoFileManager::getChannelDataDirPath() { return keptEnsured("iChannel/data"); }
std::string LirvoFileManager::getArtistDirPath() { return keptEnsured("iArtist", "big"); }
std::string LirvoFileManager::getAlbumDirPath() { return keptEnsured("iAlbum", "big"); }
std::string LirvoFileManager::getLyricDirPath() { return keptEnsured("iLyric"); }

std::string LirvoFileManager::getDBPath() {
    std::string path = databasePath();
    kit::log::info("DB:%s", path.c_str());
    return path;
}

bool LirvoFileManager::validateISHaveFile(const std::string& path) {
    return !path.empty() && kit::Files::exists(path);
}

bool LirvoFileManager::validateIsHaveDir(const std::string& path) { return FileHelper::dirIsExistWithPath(path); }

bool LirvoFileManager::validateLirvoDirs() {
    const struct {
        std::string path;
        const char* line;
    } folders[] = {
        {getMusicDirPath(), "%s -- 创建保存音乐文件目录"},
        {getTempMusicDirPath(), "%s -- 创建保存音乐临时文件目录"},
        {getClusterDirPath(), "%s -- 创建保存cluster照片文件目录"},
        {FileHelper::getFullFilePath("iLyric"), "%s -- 创建保存歌词文件目录"},
    };
    // The lyric path in this table is built directly, not with getLyricDirPath, which would create
    // the folder itself and leave nothing to find missing or log here.
    for (const auto& f : folders) {
        if (validateIsHaveDir(f.path)) continue;
        kit::log::info(f.line, kDescription);
        makeExcludedDir(f.path);
    }
    // Only the database file decides the answer; folders that had to be made do not change it. A
    // missing database is reported but not created, which is left to createLirvoDir.
    bool haveDB = validateISHaveFile(databasePath());
    if (!haveDB) kit::log::info("%s -- 数据库文件不存在", kDescription);
    return haveDB;
}

// Destructive: the songs, temporary files, cluster pictures and database content are lost. None of
// the three folders is among the kept paths, so deleting them leaves no remembered path without
// its folder. The lyric, artist, album and channel folders are not touched.
void LirvoFileManager::createLirvoDir() {
    recreate(getMusicDirPath(), "%s -- 创建保存音乐文件目录");
    recreate(getTempMusicDirPath(), "%s -- 创建保存iTemp文件目录");
    recreate(getClusterDirPath(), "%s -- 创建保存cluster照片文件目录");
    kit::log::info("%s -- 创建数据库文件", kDescription);
    std::string db = getDBPath();
    // The old file is removed first so that the new one starts with no content. Its mere presence
    // is what validateLirvoDirs tests.
    if (kit::Files::exists(db)) kit::Files::removeItem(db);
    kit::Files::createFile(db, "");
}
