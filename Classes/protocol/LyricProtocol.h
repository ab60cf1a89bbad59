#pragma once
// The lyric of a song of the second model layer (cid 111), asked by its id (online songs only)
// and its names; lyricText holds the lyric once the reply is read. Main thread.
#include <memory>
#include <optional>
#include <string>

#include "protocol/ProtocolBase.h"

class SongInfo;

class LyricProtocol : public ProtocolBase {
public:
    static constexpr int32_t kCid = 111;
    LyricProtocol() { setCid(kCid); }

    std::optional<std::string> getUrl() override;
    void onAddDataInRoot(_xmlNode* root) override;
    // The one "/root/body/item/txt" of the reply, Base64-decoded; otherwise nothing changes.
    void onParseXmlData(_xmlDoc* doc) override;

    const std::shared_ptr<SongInfo>& song() const { return song_; }
    void setSong(std::shared_ptr<SongInfo> song) { song_ = std::move(song); }
    const std::optional<std::string>& lyricText() const { return lyricText_; }

protected:
    const char* className() const override { return "LyricProtocol"; }

private:
    std::shared_ptr<SongInfo> song_;
    std::optional<std::string> lyricText_;
};
