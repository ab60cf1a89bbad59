#pragma once
// The folder tree of the second model layer inside the application folder (songs, pictures,
// lyrics, channels, the database file). The song and picture records ask for their folders from
// any thread: the kept paths are computed once under their own lock, and the lock is held only
// while one is computed.
#include <cstdint>
#include <memory>
#include <string>

namespace kit {
template <class T>
class SharedInstance;
}

class LirvoFileManager {
public:
    static std::shared_ptr<LirvoFileManager> sharedLirvoFileManager();
    // Forgets the kept paths too (they follow the test's home).
    static void resetForTesting();

    // Whether the database file exists; makes the music, temporary, cluster-picture and lyric
    // folders that are missing.
    bool validateLirvoDirs();
    // Empties the music, temporary and cluster-picture folders and the database file.
    void createLirvoDir();
    std::string getDBPath();
    bool validateISHaveFile(const std::string& path);
    bool validateIsHaveDir(const std::string& path);

    // Only names.
    static std::string getMusicDirPath();
    static std::string getTempMusicDirPath();
    static std::string getMusicKivoFriendImgFolder(unsigned long kivoNum);
    static std::string getClusterDirPath();
    static std::string getFocusDirPath();
    static std::string getRadioXmlFilePath();
    static std::string getRadioTmpXmlFilePath();
    static std::string getArtistBigDirPath();
    static std::string getAlbumBigDirPath();
    // Made when missing on every call.
    static std::string getFlashScreenDirPath();
    static std::string getAppRecommendDirPath();
    // Made when missing on the first call; the same path afterwards without a check.
    static std::string getBannerDirPath();
    static std::string getChannelDirPath();
    static std::string getChannelImageDirPath();
    static std::string getChannelDataDirPath();
    static std::string getArtistDirPath();  // with its "big" subfolder
    static std::string getAlbumDirPath();   // with its "big" subfolder
    static std::string getLyricDirPath();

private:
    friend class kit::SharedInstance<LirvoFileManager>;
    LirvoFileManager() = default;
};
