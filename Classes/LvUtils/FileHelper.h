#pragma once
// File-system shortcuts over the app's sandbox.
#include <memory>
#include <optional>
#include <string>

class FileHelper {
public:
    static std::shared_ptr<FileHelper> shareFileHelper();

    // Folder paths without a trailing "/".
    static std::string getDocumentsPath();
    static std::string getLibraryPath();
    static std::string getLibraryCachesPath();
    static std::string getLibraryLirvoPath();
    // The caches folder when the OS version kept at launch is below "5.0.1", else documents.
    static std::string getLirvoDirPath();
    static std::string getLirvoDatabaseDirPath();
    // The application folder joined with a relative name; "" for an empty or absolute name or one
    // with a ".." component, so no name reaches outside the folder.
    static std::string getFullFilePath(const std::string& path);

    static bool fileIsExistWithPath(const std::string& path);
    // A file counts too.
    static bool dirIsExistWithPath(const std::string& path);
    static bool createFileWithPath(const std::string& path);
    static bool createDirWithPath(const std::string& path);
    static bool deleteFileWithPath(const std::string& path);
    static bool deleteDirWithPath(const std::string& path);
    // 0 when missing.
    static long getFileSizeWithPath(const std::string& path);
    // Moves when both paths are given and the source exists; never over an existing item.
    static void moveFile(const std::string& from, const std::string& to);
    static void copyFile(const std::string& from, const std::string& to);
    // Sets the do-not-back-up mark whatever the OS version; NO for nil or a failure.
    static bool addSkipBackupAttributeToItemAtPath(const std::optional<std::string>& path);
};
