#include "kit/media/MoviePlayer.h"

#include <algorithm>
#include <cctype>

#include "kit/core/NotificationCenter.h"
#include "kit/core/RunLoop.h"
#include "kit/ui/MovieView.h"

namespace kit {

namespace {

MoviePlayer::BackendFactory& backendFactory() {
    static MoviePlayer::BackendFactory factory;
    return factory;
}

std::string lowerScheme(const std::string& address) {
    const size_t colon = address.find(':');
    if (colon == std::string::npos) return {};
    std::string scheme = address.substr(0, colon);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
    return scheme;
}

}  // namespace

bool isNetworkMovieAddress(const std::string& address) {
    const std::string scheme = lowerScheme(address);
    if (scheme != "http" && scheme != "https") return false;
    // "http://" and a host at least.
    return address.size() > scheme.size() + 3 && address.compare(scheme.size(), 3, "://") == 0;
}

// ---- scripted backend -------------------------------------------------------------------

void ScriptedMovieBackend::start(const std::string& a, bool files, MovieEvents events) {
    address = a;
    allowFiles = files;
    started = true;
    stopped = false;
    events_ = std::move(events);
}

void ScriptedMovieBackend::stop() {
    stopped = true;
    events_ = {};
}

void ScriptedMovieBackend::reportLoadState(int state) {
    if (events_.loadState) events_.loadState(state);
}

void ScriptedMovieBackend::reportDuration(double seconds) {
    if (events_.duration) events_.duration(seconds);
}

void ScriptedMovieBackend::reportFrame(ImageData frame) {
    if (events_.frame) events_.frame(std::move(frame));
}

void ScriptedMovieBackend::finish(int reason, std::string error) {
    if (events_.finished) events_.finished(reason, std::move(error));
}

void ScriptedMovieBackend::reportState(int state) {
    if (events_.state) events_.state(state);
}

// ---- player -------------------------------------------------------------------------------

std::shared_ptr<MoviePlayer> MoviePlayer::create(const std::string& address) {
    if (address.empty()) return nullptr;
    return std::shared_ptr<MoviePlayer>(new MoviePlayer(address));
}

MoviePlayer::MoviePlayer(std::string address)
    : address_(std::move(address)), view_(std::make_shared<MovieView>()) {
    view_->setScaling(int(scalingMode_));
}

MoviePlayer::~MoviePlayer() {
    ++*generation_;
    if (backend_) backend_->stop();
}

void MoviePlayer::setBackendFactoryForTesting(BackendFactory factory) { backendFactory() = std::move(factory); }

void MoviePlayer::setContentURL(const std::string& address) {
    if (address == address_) return;
    stop();
    address_ = address;
}

void MoviePlayer::setScalingMode(MovieScalingMode mode) {
    scalingMode_ = mode;
    view_->setScaling(int(mode));
}

void MoviePlayer::post(const char* name, std::map<std::string, std::any> info) {
    NotificationCenter::defaultCenter().post(
        Notification{name, std::any(shared_from_this()), this, std::move(info)});
}

void MoviePlayer::setState(int state) {
    if (state == state_) return;
    state_ = state;
    post(kMoviePlayerPlaybackStateDidChangeNotification);
}

MovieEvents MoviePlayer::makeEvents() {
    // Events travel to the main loop holding the player weakly and the generation they belong
    // to, so a stopped or freed player hears nothing more.
    std::weak_ptr<MoviePlayer> weak = weak_from_this();
    const int gen = *generation_;
    auto onMain = [weak, gen](std::function<void(MoviePlayer&)> fn) {
        RunLoop::main().post([weak, gen, fn = std::move(fn)] {
            auto self = weak.lock();
            if (!self || *self->generation_ != gen) return;
            fn(*self);
        });
    };
    MovieEvents ev;
    ev.loadState = [onMain](int state) {
        onMain([state](MoviePlayer& p) {
            if (p.loadState_ == state) return;
            p.loadState_ = state;
            p.post(kMoviePlayerLoadStateDidChangeNotification);
        });
    };
    ev.duration = [onMain](double seconds) { onMain([seconds](MoviePlayer& p) { p.duration_ = seconds; }); };
    ev.frame = [onMain](ImageData frame) {
        auto shared = std::make_shared<ImageData>(std::move(frame));
        onMain([shared](MoviePlayer& p) { p.view_->showFrame(std::move(*shared)); });
    };
    ev.finished = [onMain](int reason, std::string error) {
        onMain([reason, error](MoviePlayer& p) { p.finishWith(reason, error); });
    };
    ev.state = [onMain](int state) { onMain([state](MoviePlayer& p) { p.setState(state); }); };
    return ev;
}

void MoviePlayer::startBackend() {
    if (backend_) return;
    prepared_ = true;
    finished_ = false;
    auto& factory = backendFactory();
    backend_ = factory ? factory() : makeFfmpegMovieBackend();
    const bool allowFiles = sourceType_ == MovieSourceType::File;
    post(kMediaPlaybackIsPreparedToPlayDidChangeNotification);
    if (!allowFiles && !isNetworkMovieAddress(address_)) {
        // Never handed to the demuxer: a server's address must not reach local files or other
        // protocols. Reported on a later turn, as any failure to open is.
        std::weak_ptr<MoviePlayer> weak = weak_from_this();
        const int gen = *generation_;
        RunLoop::main().post([weak, gen] {
            auto self = weak.lock();
            if (self && *self->generation_ == gen) self->finishWith(kMovieFinishReasonPlaybackError, "address refused");
        });
        return;
    }
    backend_->start(address_, allowFiles, makeEvents());
}

void MoviePlayer::prepareToPlay() { startBackend(); }

void MoviePlayer::play() {
    const bool fresh = !backend_;
    startBackend();
    if (!fresh && backend_) backend_->play();
    setState(kMoviePlaybackStatePlaying);
}

void MoviePlayer::pause() {
    if (!backend_) return;
    backend_->pause();
    setState(kMoviePlaybackStatePaused);
}

void MoviePlayer::stop() {
    // Stopping a movie that has not finished ends it as the user's doing, as a finish notice.
    const bool endsMovie = backend_ && !finished_;
    ++*generation_;
    if (backend_) backend_->stop();
    backend_.reset();
    prepared_ = false;
    setState(kMoviePlaybackStateStopped);
    if (endsMovie) {
        finished_ = true;
        post(kMoviePlayerPlaybackDidFinishNotification,
             {{kMoviePlayerPlaybackDidFinishReasonUserInfoKey, int(kMovieFinishReasonUserExited)}});
    }
}

double MoviePlayer::currentPlaybackTime() const { return backend_ ? backend_->currentTime() : 0; }

void MoviePlayer::setCurrentPlaybackTime(double seconds) {
    if (!backend_) return;
    backend_->seek(std::clamp(seconds, 0.0, duration_ > 0 ? duration_ : seconds));
}

double MoviePlayer::playableDuration() const { return backend_ ? backend_->playableDuration() : 0; }

void MoviePlayer::finishWith(int reason, const std::string& error) {
    if (finished_) return;
    finished_ = true;
    ++*generation_;
    if (backend_) backend_->stop();
    backend_.reset();
    prepared_ = false;
    if (state_ != kMoviePlaybackStateStopped) {
        state_ = kMoviePlaybackStateStopped;
        post(kMoviePlayerPlaybackStateDidChangeNotification);
    }
    std::map<std::string, std::any> info{{kMoviePlayerPlaybackDidFinishReasonUserInfoKey, reason}};
    if (!error.empty()) info[kMoviePlayerErrorUserInfoKey] = error;
    post(kMoviePlayerPlaybackDidFinishNotification, std::move(info));
}

}  // namespace kit
