#pragma once
// Integers kept in the user defaults across launches: the one-time migration marker, the
// first-run guide marker of this release and the play mode last chosen.
#include <cstdint>
#include <memory>

class LirvoPersist {
public:
    static std::shared_ptr<LirvoPersist> sharePersist();
    static void resetSharedForTesting();

    // YES once: while the stored "version" is 8 or less (or absent); stores 9 at once.
    bool needSynDocFiles();
    // YES once per release: stores 106 under "appRunningTimes".
    bool isFirstRunning();
    // -1 when no play mode was ever saved.
    int32_t getPlayMode();
    void savePlayMode(int32_t mode);

private:
    int32_t version_ = 0;
    int32_t playMode_ = -1;
};
