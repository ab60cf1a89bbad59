/*
 * Counts whole minutes down on a repeating timer, tells the listeners, and pauses playback at the
 * end. Both starts set the count to one less than the minutes asked for and meet in runFromCount.
 * From there countDown reports the count, lowers it, and on reaching 0 starts a fade that runs on
 * its own timer beside the last minute. The two timer pointers, the count and timerOn_ are shared
 * by all of these steps, so a timer is dropped through its helper and not by clearing the pointer.
 */
#include "shell/CountDownTimerManager.h"

#include <algorithm>

#include "kit/core/Timer.h"
#include "kit/media/MusicPlayerController.h"
#include "kit/store/UserDefaults.h"
#include "player/LvIPodMediaMgr.h"
#include "player/LvPlayEngine.h"

std::shared_ptr<CountDownTimerManager> CountDownTimerManager::shareCountDownTimerManager() {
    return kit::SharedInstance<CountDownTimerManager>::get();
}

void CountDownTimerManager::resetForTesting() {
    // The timers hold the manager, so letting go of the shared instance alone would leave a
    // running countdown ticking.
    if (auto old = shareCountDownTimerManager()) old->stopCountDown();
    kit::SharedInstance<CountDownTimerManager>::reset();
}

CountDownTimerManager::~CountDownTimerManager() {
    dropCountDownTimer();
    dropTurnDownSoundTimer();
}

void CountDownTimerManager::registerCountDownService(const std::shared_ptr<CountDownTimerDelegate>& listener) {
    _registerList.push_back(std::make_shared<CountDownTimerDelegateHolder>(listener));
}

// Matches by locking each holder, so the listener must still be owned when this is called; from
// its own destructor it would no longer be found.
void CountDownTimerManager::unregisterCountDownService(const CountDownTimerDelegate* listener) {
    auto it = std::find_if(_registerList.begin(), _registerList.end(),
                           [listener](auto& h) { return h->delegate().get() == listener; });
    if (it != _registerList.end()) _registerList.erase(it);
}

int32_t CountDownTimerManager::storedTotal() {
    const auto total = kit::UserDefaults::standard().integerForKey(kTotalTimeKey);
    // The cap comes before the narrowing: a stored 5000000000 becomes 2147483647 instead of
    // wrapping.
    return total > 0 ? static_cast<int32_t>(std::min<int64_t>(total, INT32_MAX)) : kDefaultTotal;
}

void CountDownTimerManager::startCountDownDefault() {
    const int32_t total = storedTotal();
    countDownMinRemain_ = total;
    timerOn_ = true;
    notifyRegisters(total);
    // With a total of 30 the listeners have just heard 30, and the first tick then reports 29.
    countDownMinRemain_ = total - 1;
    runFromCount();
}

void CountDownTimerManager::startCountDownFrom(int32_t minutes) {
    // The count is what the next tick will report: a start from 3 gives 2, 1 and 0 on the first
    // three ticks, and the third ends the countdown.
    countDownMinRemain_ = minutes - 1;
    timerOn_ = true;
    auto& defaults = kit::UserDefaults::standard();
    defaults.setInteger(kTotalTimeKey, minutes);
    defaults.synchronize();
    runFromCount();
}

void CountDownTimerManager::runFromCount() {
    // A start while the minute timer runs keeps it, and with it the minute's phase.
    if (!countDownTimer_) countDownTimer_ = repeatEvery(kMinuteInterval, &CountDownTimerManager::countDown);
    // A start from 1 has a count of 0 at once. The fade must begin here, because the tick that
    // finds 0 ends the countdown without starting one.
    if (countDownMinRemain_ == 0) startTurnDownSound();
}

// The manager must already be owned by a shared_ptr, or shared_from_this throws.
std::shared_ptr<kit::Timer> CountDownTimerManager::repeatEvery(double interval, void (CountDownTimerManager::*tick)()) {
    // The timer keeps the manager, as the platform's timers kept their targets.
    std::weak_ptr<CountDownTimerManager> weak = weak_from_this();
    return kit::Timer::schedule(
        interval, true,
        [weak, tick](kit::Timer&) {
            // The locked pointer keeps the manager alive through a tick that drops its own timer.
            if (auto me = weak.lock()) (me.get()->*tick)();
        },
        shared_from_this());
}

void CountDownTimerManager::dropCountDownTimer() {
    if (!countDownTimer_) return;
    countDownTimer_->invalidate();
    countDownTimer_.reset();
}

void CountDownTimerManager::dropTurnDownSoundTimer() {
    if (!turnDownSoundTimer_) return;
    turnDownSoundTimer_->invalidate();
    turnDownSoundTimer_.reset();
}

void CountDownTimerManager::stopCountDown() {
    // timerOn_ stays set, so currentRemainMin goes on answering from the count until
    // setTimerOn(false).
    dropCountDownTimer();
    dropTurnDownSoundTimer();
}

int32_t CountDownTimerManager::currentRemainMin() {
    if (timerOn_) return countDownMinRemain_ + 1;
    countDownMinRemain_ = storedTotal();
    return countDownMinRemain_;
}

void CountDownTimerManager::notifyRegisters(int32_t minutes) {
    // A listener may unregister while it hears the minutes.
    for (auto& holder : std::vector(_registerList))
        if (auto d = holder->delegate()) d->updateCountDownMin(minutes);
}

void CountDownTimerManager::countDown() {
    // Reported before the check, so the listeners also hear the final 0.
    notifyRegisters(countDownMinRemain_);
    if (countDownMinRemain_ <= 0) {
        dropCountDownTimer();
        // When no fade ran, this is the pause that ends playback.
        LvPlayEngine::sharePlayEngine()->pause();
        timerOn_ = false;
        switchOn_ = false;
        return;
    }
    if (--countDownMinRemain_ == 0) startTurnDownSound();
}

// Without a player, or at a volume of 0.2 or less, no fade timer is made and playback lasts until
// the closing minute tick.
void CountDownTimerManager::startTurnDownSound() {
    dropTurnDownSoundTimer();
    secondCount_ = 0;
    step_ = -1;
    musicPlayer_.reset();
    if (auto library = LvIPodMediaMgr::shareLvIPodMediaMgr()) musicPlayer_ = library->musicPlayer();
    if (!musicPlayer_) return;
    const float volume = musicPlayer_->volume();
    if (volume <= kFloorVolume) return;
    // A volume of 0.8 gives steps of (0.8 - 0.2) / 30 = 0.02.
    step_ = (volume - kFloorVolume) / kFadeParts;
    turnDownSoundTimer_ = repeatEvery(kFadeInterval, &CountDownTimerManager::doTurnDownSound);
}

void CountDownTimerManager::doTurnDownSound() {
    ++secondCount_;
    auto engine = LvPlayEngine::sharePlayEngine();
    // Seconds 30 to 58 make 29 steps, since the last second steps before it pauses; a volume of
    // 0.8 ends near 0.22. A second in which the engine is not playing is counted but takes no
    // step.
    if (secondCount_ >= kFadeFirstSecond && musicPlayer_ && musicPlayer_->volume() > kFloorVolume && engine->isPlaying())
        musicPlayer_->setVolume(musicPlayer_->volume() - step_);
    if (secondCount_ == kFadeEndSecond) {
        engine->pause();
        dropTurnDownSoundTimer();
        musicPlayer_.reset();
    }
}
