#pragma once
// Asks the service for the key of one high-quality download and, when a key comes back, has the
// application build that download. Main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "LvModel/LvMediaInfo.h"
#include "kit/core/NotificationCenter.h"

namespace kit {
template <class T>
class SharedInstance;
}

class DownloadKeyManager : public std::enable_shared_from_this<DownloadKeyManager> {
public:
    static std::shared_ptr<DownloadKeyManager> sharedInstance();
    static void resetForTesting();

    // Sends message 90 for the song; nothing without a song.
    void getTokenKeyForMediaObject(const LvMediaInfoPtr& song, int32_t qualityType,
                                   const std::optional<std::string>& kivoNum);
    // Acts on this manager's own answers of code 90 that carry a key.
    void getTokenKeyResponseCallBack(const kit::Notification& n);

private:
    friend class kit::SharedInstance<DownloadKeyManager>;
    DownloadKeyManager() = default;
    void observe();

    kit::Observation observation_;
};
