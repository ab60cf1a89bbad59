#pragma once
// The song record of the second model layer: one shared record per song id and song type
// (SongInfoManager hands them out and holds them weakly, so a record lives while something
// outside holds it). It builds its stream addresses for five qualities on first read, names the
// local files that may hold the song, and is read from the service's JSON or XML. Type 1 is an
// online song whose addresses are built from its id; type 4 a song known by its WiFi address
// only; type 8 a song whose local file always counts as present.
// Any thread: the record's re-entrant lock (ClusterInfo) guards every field; a getter that fills
// a missing address calls the address builder and the settings while holding it.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "LvModel/ClusterInfo.h"

struct _xmlNode;
class SingerInfo;
class AlbumInfo;

class SongInfo : public ClusterInfo {
public:
    static constexpr const char* kArchiveClassName = "SongInfo";
    enum SongType : int32_t { kOnline = 1, kWifiOnly = 4, kAlwaysLocal = 8 };
    // Qualities of the stream addresses (URLFactory types).
    enum UrlType : int32_t { kLiveUrl = 0, kDownloadUrl = 1, kMiddleLiveUrl = 3, kHighLiveUrl = 4, kTopDownloadUrl = 5 };

    SongInfo();
    ~SongInfo() override;
    // initWithSongType:songID:
    static std::shared_ptr<SongInfo> initWithSongType(int32_t songType, int64_t songId);

    // The shared record of a JSON dictionary or an XML element of the service; nullptr when it
    // names no song.
    static std::shared_ptr<SongInfo> translateSongFromJsonData(const nlohmann::json& dictionary);
    static std::shared_ptr<SongInfo> translateSongFromNode(_xmlNode* node);
    // YES for type 8; NO for an empty path; else whether a file exists at its full path.
    static bool isExistLocalFileBySongType(int32_t songType, const std::optional<std::string>& dbDownLoadFilePath);

    void addDelegate(std::shared_ptr<void> delegate);
    size_t delegateCount() const;

    int64_t song_ID() const;
    int32_t song_Type() const;
    int32_t song_error() const;
    void setSong_error(int32_t v);

    // The five addresses build on first read (see the .cpp); setting one stores it as given.
    std::string song_WapLiveURL() const;
    void setSong_WapLiveURL(std::string v);
    std::string song_WapDownLoadURL() const;
    void setSong_WapDownLoadURL(std::string v);
    std::string song_MiddleLiveURL() const;
    void setSong_MiddleLiveURL(std::string v);
    std::string song_HighLiveURL() const;
    void setSong_HighLiveURL(std::string v);
    std::string song_TopDownloadURL() const;
    void setSong_TopDownloadURL(std::string v);
    std::string song_WifiURL() const;
    void setSong_WifiURL(std::string v);

    // The full path of the downloaded file; setting it forgets the cached size.
    std::string song_DownLoadFilePath() const;
    void setSong_DownLoadFilePath(std::string path);
    // The same path relative to the application folder; setting "" stores none.
    std::string dbDownLoadFilePath() const;
    void setDbDownLoadFilePath(const std::string& relative);
    // The cached size, measured when unknown (0 or -1) and the file exists.
    int32_t song_DownloadFileSize() const;
    void setSong_DownloadFileSize(int32_t v);
    // By the path's ending: tm3 and mp3 1, tm4 2, tm8 3, tm6 4, tm0 5, else 0.
    int32_t song_DownloadFileRate() const;
    bool isUpLimitRate() const;
    bool isDownloadOk() const;
    bool isExistLocalFile() const;

    // The 1-based position of an address among plain live, plain download, WiFi, middle live,
    // high live and top download (as stored, nothing built); 0 when absent or nil.
    int32_t getURLIndex(const std::optional<std::string>& address) const;
    // The music folder's "<id>-<type>" with each ending, then each with ".tmp", then the
    // download path when one is set.
    std::vector<std::string> allMayBeFiles() const;
    void startFreshSongInfo() const;
    std::string description() const override;

    std::string song_Name() const { return name(); }
    void setSong_Name(std::string n) { setName(std::move(n)); }
    std::string song_Name_Index() const { return name_Index(); }
    void setSong_Name_Index(std::string n) { setName_Index(std::move(n)); }
    std::string song_Album() const;
    std::string song_Album_Index() const;
    std::string song_Singer() const;
    std::string song_Singer_Index() const;
    uint32_t albumId() const;
    uint32_t singerId() const;

    std::string song_IPODAssertURL() const;
    void setSong_IPODAssertURL(std::string v);
    std::string song_LyricFilePath() const;
    void setSong_LyricFilePath(std::string v);
    int64_t iFackSongId() const;
    void setIFackSongId(int64_t v);
    bool song_HasFingerPrinted() const;
    void setSong_HasFingerPrinted(bool v);
    int64_t fingerSongId() const;
    void setFingerSongId(int64_t v);
    float addTime() const;
    void setAddTime(float v);
    int32_t size() const;
    void setSize(int32_t v);
    int32_t n64Size() const;
    void setN64Size(int32_t v);
    bool isWord() const;
    void setIsWord(bool v);
    int32_t nForbitFlag() const;
    void setNForbitFlag(int32_t v);
    int32_t copyRight() const;
    void setCopyRight(int32_t v);
    int32_t standardFileSize() const;
    void setStandardFileSize(int32_t v);
    int32_t topFileSize() const;
    void setTopFileSize(int32_t v);
    std::shared_ptr<AlbumInfo> albumInfo() const;
    void setAlbumInfo(std::shared_ptr<AlbumInfo> v);
    std::shared_ptr<SingerInfo> singerInfo() const;
    void setSingerInfo(std::shared_ptr<SingerInfo> v);
    double song_Duration() const;
    void setSong_Duration(double v);
    std::optional<std::string> song_Introduction() const;
    void setSong_Introduction(std::optional<std::string> v);

    std::string archiveClassName() const override { return kArchiveClassName; }
    void encodeWithCoder(kit::Coder& coder) const override;
    static void registerArchiveClass();

private:
    std::string lazyAddress(std::string& slot, int32_t urlType) const;
    std::string baseFileName() const;

    int64_t song_ID_ = 0;
    int32_t song_Type_ = 0;
    int32_t song_error_ = 0;
    mutable std::string song_WapDownLoadURL_;
    mutable std::string song_WapLiveURL_;
    std::string song_WifiURL_;
    mutable std::string song_MiddleLiveURL_;
    mutable std::string song_HighLiveURL_;
    mutable std::string song_TopDownloadURL_;
    std::string song_DownLoadFilePath_;
    mutable int32_t song_DownloadFileSize_ = 0;
    std::string song_IPODAssertURL_;
    std::string song_LyricFilePath_;
    std::vector<std::shared_ptr<void>> delegateArray_;
    int64_t iFackSongId_ = 0;
    bool song_HasFingerPrinted_ = false;
    int64_t fingerSongId_ = 0;
    float addTime_ = 0;
    int32_t size_ = 0;
    int32_t n64Size_ = 0;
    bool isWord_ = false;
    int32_t nForbitFlag_ = 0;
    int32_t copyRight_ = 0;
    int32_t standardFileSize_ = 0;
    int32_t topFileSize_ = -1;
    std::shared_ptr<AlbumInfo> albumInfo_;
    std::shared_ptr<SingerInfo> singerInfo_;
    double song_Duration_ = 0;
    std::optional<std::string> song_Introduction_;
};

// A small plain record of the same identity.
struct SongInfoMini {
    int64_t iSongId = 0;
    int32_t eSongType = 0;
    std::string wifiurl;
};
