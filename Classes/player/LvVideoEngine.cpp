/*
 * Drives one movie player at a time for the shared engine: play builds and shows it, and either
 * stop or the finish notification takes it down. Both ways drop the observation and remove the
 * view, but only the finish posts kMVEndNotification, so a stop, or a replacement through play,
 * does not announce an end.
 */
#include "player/LvVideoEngine.h"

#include "kit/media/MoviePlayer.h"
#include "kit/ui/MovieView.h"

namespace {
std::shared_ptr<LvVideoEngine>& instance() {
    static std::shared_ptr<LvVideoEngine> engine;
    return engine;
}
}  // namespace

std::shared_ptr<LvVideoEngine> LvVideoEngine::shareVideoEngine() {
    auto& engine = instance();
    if (!engine) engine = std::make_shared<LvVideoEngine>();
    return engine;
}

void LvVideoEngine::resetForTesting() {
    if (auto& engine = instance()) engine->stop();
    instance().reset();
}

void LvVideoEngine::play(const std::string& url, const kit::ViewPtr& view) {
    stop();
    mp_ = kit::MoviePlayer::create(url);
    // The previous movie is already gone here, so a failed creation leaves the engine stopped with
    // no observer.
    if (!mp_) return;
    // Weak, because the engine owns the observation and a strong capture would keep it alive.
    std::weak_ptr<LvVideoEngine> weak = weak_from_this();
    // From any sender, as the finish of a movie is heard whoever plays it.
    finishObservation_ = kit::NotificationCenter::defaultCenter().addObserver(
        kit::kMoviePlayerPlaybackDidFinishNotification, [weak](const kit::Notification& n) {
            if (auto self = weak.lock()) self->moviePlayBackDidFinish(n);
        });
    mp_->setScalingMode(kit::MovieScalingMode::AspectFit);
    mp_->setControlStyle(kit::MovieControlStyle::Fullscreen);
    mp_->setMovieSourceType(kit::MovieSourceType::Streaming);
    mp_->setFullscreen(true);
    mp_->view()->setFrame({0, 0, 1024, 748});
    if (view) view->addSubview(mp_->view());
    mp_->prepareToPlay();
    mp_->play();
}

void LvVideoEngine::pause() {
    if (mp_) mp_->pause();
}

void LvVideoEngine::stop() {
    if (!mp_) return;
    // Dropped before the player stops, so a finish posted while stopping does not count as the
    // movie's end.
    finishObservation_ = {};
    mp_->stop();
    mp_->view()->removeFromSuperview();
    mp_.reset();
}

void LvVideoEngine::moviePlayBackDidFinish(const kit::Notification& n) {
    finishObservation_ = {};
    if (mp_) {
        mp_->view()->removeFromSuperview();
        mp_.reset();
    }
    [[maybe_unused]] auto* error = n.info<std::string>(kit::kMoviePlayerErrorUserInfoKey);
    // Posted last, when mp_ is already empty, so a listener may start the next movie from its
    // handler.
    kit::NotificationCenter::defaultCenter().post(kMVEndNotification, shared_from_this());
}
