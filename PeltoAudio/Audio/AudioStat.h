#pragma once
// The voice interaction log: every interaction of the voice-search engine (who asked, when, each
// attempt with its durations and how it finished, the server sessions of each attempt) is
// appended, when it closes, as one JSON line to "audioLogFile.txt" in the documents folder. The
// file is ASCII: text outside ASCII is written as JSON escapes. A log that cannot be read is
// never overwritten; one that is not ASCII text is kept aside as damaged and started afresh.
//
// Threads: any. Every member takes the instance's lock, so calls are served one at a time.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "PeltoAudio/Audio/UserInfo.h"

struct ResultSelect {
    int sentenceIdx = 0;  // which sentence (session) of the last task
    int resultIdx = 0;    // which result of that sentence
};

struct FeedBack {
    bool isModified = false;
    std::vector<ResultSelect> selectMap;
};

// What the log upload tells its caller: 0 uploaded, 1 failed.
class AudioStatListener {
public:
    virtual ~AudioStatListener() = default;
    virtual void onResult(int status) = 0;
};

class AudioStat {
public:
    static AudioStat& getInstance();
    void destroy() {}  // the shared log lives as long as the process

    void audioInteractionStartWithUserInfo(const UserInfo& info, const std::string& actionTime);
    void audioInteractionStop();
    void audioTaskStartWithType(int type);
    void audioTaskStopWithRecordDuration(uint32_t recordDuration, uint32_t recognizeDuration, int finishStatus);
    void audioSessionStart();
    void audioSessionStopWithSessionId(int64_t sessionId);

    // Copies of the open interaction and its parts (null when there is none).
    nlohmann::json interaction();
    nlohmann::json recentTask();
    nlohmann::json recentSession();

    static std::string logFilePath();
    // Makes the "audioLog" folder in the documents folder and answers it.
    static std::string logDirPath();

    void feedBack(const FeedBack& feedback);
    // Uploads the log file to `address` through the voice request queue; the listener hears
    // 0 (the file is then deleted) or 1 on the main thread.
    void log2server(const std::string& address, std::shared_ptr<AudioStatListener> listener);

    // No open interaction. For tests.
    void resetForTesting();

private:
    AudioStat() = default;
    void flushCurrentInteraction();
    nlohmann::json* lastTask();
    nlohmann::json* lastSession();

    std::recursive_mutex mutex_;
    nlohmann::json interactionDict;  // null when none is open
};
