#pragma once
// The sleep timer: one process-wide countdown of whole minutes on a repeating 60 s timer that
// reports the minutes left to its listeners and pauses the play engine when it runs out. In its
// last minute a 1 s timer lowers the application music player's volume (the output's master
// gain) step by step from second 30 and pauses at second 58. The lowered volume is left as it
// is. Only the settings screen listens; the countdown goes on after it closes.
//
// User defaults: "TotalTime" (the minutes of the last countdown started from the slider) and,
// for the slider cell, "show". Main thread only: both timers run on the main run loop.
#include <cstdint>
#include <memory>
#include <vector>

#include "kit/core/SharedInstance.h"

namespace kit {
class MusicPlayerController;
class Timer;
}  // namespace kit

class CountDownTimerDelegate {
public:
    virtual ~CountDownTimerDelegate() = default;
    virtual void updateCountDownMin(int32_t /*minutes*/) {}
};

// One registered listener, held without retaining it.
class CountDownTimerDelegateHolder {
public:
    explicit CountDownTimerDelegateHolder(std::weak_ptr<CountDownTimerDelegate> d = {}) : _delegate(std::move(d)) {}
    std::shared_ptr<CountDownTimerDelegate> delegate() const { return _delegate.lock(); }
    void setDelegate(std::weak_ptr<CountDownTimerDelegate> d) { _delegate = std::move(d); }

private:
    std::weak_ptr<CountDownTimerDelegate> _delegate;
};

class CountDownTimerManager : public std::enable_shared_from_this<CountDownTimerManager> {
public:
    static constexpr const char* kTotalTimeKey = "TotalTime";
    static constexpr int32_t kDefaultTotal = 30;
    static constexpr double kMinuteInterval = 60.0, kFadeInterval = 1.0;
    // The fade steps from this second of the last minute and pauses at kFadeEndSecond; each
    // step takes off 1/kFadeParts of the way from the starting volume down to the floor.
    static constexpr int32_t kFadeFirstSecond = 30, kFadeEndSecond = 58, kFadeParts = 30;
    // No fade starts at or below this volume, and no step goes below it.
    static constexpr float kFloorVolume = 0.2f;

    static std::shared_ptr<CountDownTimerManager> shareCountDownTimerManager();
    static void resetForTesting();
    ~CountDownTimerManager();

    // The same listener may be added twice; removing takes away its first registration.
    void registerCountDownService(const std::shared_ptr<CountDownTimerDelegate>& listener);
    void unregisterCountDownService(const CountDownTimerDelegate* listener);

    // A countdown of the stored total, reported to the listeners at once.
    void startCountDownDefault();
    // A countdown of m minutes, stored as the total; the listeners hear of it at the first tick.
    void startCountDownFrom(int32_t minutes);
    // Stops both timers; the count, the flags and the volume stay.
    void stopCountDown();
    // The minutes the slider shows: while counting, those still to run counting the current
    // one; otherwise the stored total, which also becomes the count.
    int32_t currentRemainMin();
    void notifyRegisters(int32_t minutes);

    // The minute tick, the start of the last minute's fade, and a fade second.
    void countDown();
    void startTurnDownSound();
    void doTurnDownSound();

    const std::shared_ptr<kit::Timer>& countDownTimer() const { return countDownTimer_; }
    const std::shared_ptr<kit::Timer>& turnDownSoundTimer() const { return turnDownSoundTimer_; }
    int32_t countDownMinRemain() const { return countDownMinRemain_; }
    void setCountDownMinRemain(int32_t m) { countDownMinRemain_ = m; }
    bool switchOn() const { return switchOn_; }
    void setSwitchOn(bool on) { switchOn_ = on; }
    bool timerOn() const { return timerOn_; }
    void setTimerOn(bool on) { timerOn_ = on; }
    int32_t secondCount() const { return secondCount_; }
    float step() const { return step_; }

private:
    friend class kit::SharedInstance<CountDownTimerManager>;
    CountDownTimerManager() = default;
    // The stored total, 30 when missing or not above 0.
    static int32_t storedTotal();
    // Steps common to both starts: the minute timer when none runs, the fade when the count is 0.
    void runFromCount();
    std::shared_ptr<kit::Timer> repeatEvery(double interval, void (CountDownTimerManager::*tick)());
    void dropCountDownTimer();
    void dropTurnDownSoundTimer();

    std::shared_ptr<kit::Timer> countDownTimer_;
    std::shared_ptr<kit::Timer> turnDownSoundTimer_;
    int32_t secondCount_ = 0;
    float step_ = -1;
    int32_t countDownMinRemain_ = 1;
    bool switchOn_ = false;
    bool timerOn_ = false;
    std::vector<std::shared_ptr<CountDownTimerDelegateHolder>> _registerList;
    std::shared_ptr<kit::MusicPlayerController> musicPlayer_;
};
