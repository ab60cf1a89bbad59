#pragma once
// The folder tree of the second model layer inside the application folder (FileHelper's
// getFullFilePath): the song files in "iMusic", singer pictures in "iArtist" and its "big"
// subfolder, album pictures in "iAlbum" and "big". A folder made here is created with its
// parents and marked excluded from backup. Any thread: the kept paths are computed once under
// their own lock, and nothing else is done while holding it.
#include <string>

class LirvoFileManager {
public:
    static std::string getMusicDirPath();
    // Made on the first call when missing, together with "big"; the path is kept afterwards.
    static std::string getArtistDirPath();
    static std::string getArtistBigDirPath();
    static std::string getAlbumDirPath();
    static std::string getAlbumBigDirPath();
    // Forgets the kept paths (a test's new home).
    static void resetForTesting();
};
