#pragma once
// What the player-screen tests share: an engine player whose state, position and length the test
// sets and which records what it is asked, songs with names, and a cover picture.
#include <memory>
#include <string>
#include <vector>

#include "LvModel/LvMediaInfo.h"
#include "LvUtils/FileManager.h"
#include "kit/core/ImageData.h"
#include "kit/store/KeyedArchive.h"
#include "player/DownloadTask.h"
#include "player/LvAudioPlayer.h"
#include "player/MusicDownloadManager.h"

namespace testsupport {

class FakeFacade : public LvAudioPlayer {
public:
    int32_t state = 0;
    double progress = 0, duration = 0;
    std::vector<std::string> calls;

    void initPlayerWithSong(const LvMediaInfoPtr&) override { calls.push_back("init"); }
    void play() override { calls.push_back("play"); }
    void pause() override { calls.push_back("pause"); }
    void resume() override { calls.push_back("resume"); }
    void stop() override { calls.push_back("stop"); }
    void seekToTime(double s) override { calls.push_back("seek " + std::to_string(int(s))); }
    int32_t playbackState() override { return state; }
    double progressTime() override { return progress; }
    double durationTime() override { return duration; }
};

// An online song that may be played and downloaded.
inline LvMediaInfoPtr song(const std::string& id, const std::string& name = "歌", const std::string& singer = "singer",
                           const std::string& album = "album") {
    auto s = std::make_shared<LvMediaInfo>();
    s->setMusicId(id);
    s->setSongName(name);
    s->setSingerName(singer);
    s->setAlbumName(album);
    s->setDuration(200);
    s->setNetMediaAction(1);
    return s;
}

// A cover: a vertical blue-to-orange gradient, each row its own colour.
inline std::shared_ptr<kit::ImageData> cover(int size = 60) {
    auto img = std::make_shared<kit::ImageData>();
    img->width = img->height = size;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const int t = y * 255 / (size - 1);
            img->rgba.insert(img->rgba.end(),
                             {uint8_t(40 + t * 3 / 4), uint8_t(90 + x * 60 / size), uint8_t(200 - t * 3 / 5), 255});
        }
    return img;
}

// The download manager starts afresh holding a finished standard-quality download of the song,
// so it no longer offers that song in standard quality; answers whether the list was stored.
inline bool holdDownloaded(const std::string& musicId) {
    auto task = std::make_shared<DownloadTask>();
    task->setDlId(musicId);
    DownloadTask::registerArchiveClass();
    const bool stored = kit::KeyedArchiver::archiveRootObject(
        kit::Value(kit::Array{std::static_pointer_cast<kit::Codable>(task)}),
        FileManager::sharedFileManager()->getConfigFileDir() + "dlFinishTask");
    MusicDownloadManager::resetForTesting();
    return stored;
}

}  // namespace testsupport
