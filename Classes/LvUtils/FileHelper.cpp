/*
 * Builds the app's folder paths from kit's Sandbox and passes file operations on to kit's Files.
 * The application folder depends on the OS version, and getFullFilePath joins relative names to
 * it. The existence, create, delete, size, move and copy calls take their paths as given and do
 * not add that folder. Apart from the shared instance, the class keeps no state here.
 */
#include "LvUtils/FileHelper.h"

#include "LvUtils/StringVersion.h"
#include "kit/store/Files.h"
#include "kit/store/Sandbox.h"
#include "shell/LvGlobals.h"

std::shared_ptr<FileHelper> FileHelper::shareFileHelper() {
    static auto instance = std::make_shared<FileHelper>();
    return instance;
}

std::string FileHelper::getDocumentsPath() { return kit::Sandbox::documentsPath(); }
std::string FileHelper::getLibraryPath() { return kit::Sandbox::libraryPath(); }
std::string FileHelper::getLibraryCachesPath() { return kit::Sandbox::cachesPath(); }
std::string FileHelper::getLibraryLirvoPath() { return kit::Files::join(getLibraryPath(), "Lirvo"); }

std::string FileHelper::getLirvoDirPath() {
    // A negative result means the first version is the lower one. While gSystemVersion is not set,
    // documents is used.
    if (gSystemVersion && isBiger(*gSystemVersion, "5.0.1") < 0) return getLibraryCachesPath();
    return getDocumentsPath();
}

std::string FileHelper::getLirvoDatabaseDirPath() { return getDocumentsPath(); }

std::string FileHelper::getFullFilePath(const std::string& path) {
    // A name is always relative to the application folder and never climbs out of it; an empty
    // one names nothing (never the folder itself, which a delete would then empty).
    if (path.empty() || path.front() == '/') return {};
    size_t start = 0;
    // Checks each component between slashes, including the last. "a/../b" is refused at its second
    // component, while "..a" passes because only an exact ".." counts. After a final "/" the start
    // equals the length, which compare still accepts.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (path.compare(start, end - start, "..") == 0 && end - start == 2) return {};
        start = end + 1;
    }
    return kit::Files::join(getLirvoDirPath(), path);
}

bool FileHelper::fileIsExistWithPath(const std::string& path) { return kit::Files::exists(path); }
// Makes the same test as fileIsExistWithPath, so true does not prove that the path is a folder.
bool FileHelper::dirIsExistWithPath(const std::string& path) { return kit::Files::exists(path); }
bool FileHelper::createFileWithPath(const std::string& path) { return kit::Files::createFile(path); }
bool FileHelper::createDirWithPath(const std::string& path) { return kit::Files::createDirectories(path); }
bool FileHelper::deleteFileWithPath(const std::string& path) { return kit::Files::removeItem(path); }
bool FileHelper::deleteDirWithPath(const std::string& path) { return kit::Files::removeItem(path); }

long FileHelper::getFileSizeWithPath(const std::string& path) {
    // A size that cannot be read also gives 0, so 0 does not tell an empty file from a missing
    // one.
    return static_cast<long>(kit::Files::fileSize(path).value_or(0));
}

void FileHelper::moveFile(const std::string& from, const std::string& to) {
    if (from.empty() || to.empty() || !kit::Files::exists(from)) return;
    kit::Files::moveItem(from, to);
}

void FileHelper::copyFile(const std::string& from, const std::string& to) { kit::Files::copyItem(from, to); }

bool FileHelper::addSkipBackupAttributeToItemAtPath(const std::optional<std::string>& path) {
    // Without a path the test stops before the optional is read.
    return path && kit::Files::setSkipBackup(*path);
}
