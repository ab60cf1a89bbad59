#pragma once
// The audio session: the app's category and active flag, and the interruptions (a call, an
// alarm) and route changes (headphones pulled out) that the system announces. Announcements
// reach listeners on the main loop; the window front end and tests inject them. Recording
// needs an active session in a category that records.
//
// Threads: every member may be called from any thread; mutex_ guards the category and the
// flags, and no listener runs under it.
#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "kit/core/NotificationCenter.h"

namespace kit {

class AudioSession {
public:
    enum InterruptionState : uint32_t { kEndInterruption = 0, kBeginInterruption = 1 };
    // Reasons of a route change, under kRouteChangeReasonKey in the change dictionary.
    static constexpr int32_t kRouteChangeReasonUnknown = 0;
    static constexpr int32_t kRouteChangeReasonNewDeviceAvailable = 1;
    static constexpr int32_t kRouteChangeReasonOldDeviceUnavailable = 2;
    static constexpr const char* kRouteChangeReasonKey = "OutputDeviceDidChange_Reason";

    using InterruptionListener = std::function<void(uint32_t state)>;
    using RouteChangeListener = std::function<void(const std::map<std::string, std::any>& change)>;

    // Categories that let the microphone record.
    static constexpr const char* kCategoryPlayAndRecord = "AVAudioSessionCategoryPlayAndRecord";
    static constexpr const char* kCategoryRecord = "AVAudioSessionCategoryRecord";

    static AudioSession& shared();

    std::string category();
    void setCategory(std::string category);
    bool isActive();
    // Answers false while an interruption is going on and activation is asked for.
    bool setActive(bool active);
    // Active, and in a category that records.
    bool allowsRecording();

    [[nodiscard]] Observation addInterruptionListener(InterruptionListener listener);
    [[nodiscard]] Observation addRouteChangeListener(RouteChangeListener listener);

    // Announcements, delivered to the listeners on a later turn of the main loop.
    void beginInterruption();
    void endInterruption();
    void routeChange(int32_t reason);

    void resetForTesting();

private:
    std::mutex mutex_;
    std::string category_;
    bool active_ = false;
    bool interrupted_ = false;
};

}  // namespace kit
