/*
 * Keeps one picture task for the current song and passes its progress to the observers.
 * requestAlbum() announces loading and starts the task, whose answer returns through
 * imageRequestCallback() and goes out with the song's id. forceRequestImage() is separate: it
 * sends a message and leaves the task, state and observers alone.
 */
#include "player/AlbumManager.h"

#include <algorithm>

#include "protocol/CActionAlbumImage.h"
#include "protocol/LvFacade.h"

std::shared_ptr<AlbumManager> AlbumManager::shareAlbumManager() { return kit::SharedInstance<AlbumManager>::get(); }

void AlbumManager::resetForTesting() {
    if (auto m = kit::SharedInstance<AlbumManager>::get(); m->albumTask_) m->albumTask_->cancelRequest();
    kit::SharedInstance<AlbumManager>::reset();
}

AlbumManager::~AlbumManager() = default;

void AlbumManager::registerService(const std::shared_ptr<AlbumDelegate>& observer) {
    auto holder = std::make_shared<AlbumDelegateHolder>();
    holder->delegate = observer;
    registerList.push_back(std::move(holder));
}

// An observer must unregister while still owned: once its weak pointer has expired it no longer
// matches, and its entry stays in the list and in serviceCount().
void AlbumManager::unregisterService(const AlbumDelegate* observer) {
    auto it = std::find_if(registerList.begin(), registerList.end(),
                           [observer](const auto& h) { return h->delegate.lock().get() == observer; });
    if (it != registerList.end()) registerList.erase(it);
}

void AlbumManager::removeAllService() { registerList.clear(); }

void AlbumManager::fanOutState(int32_t state) {
    // Observers may register or unregister while being told, which would invalidate iteration over
    // the live list. One removed meanwhile can still get this call.
    const auto snapshot = registerList;
    for (const auto& h : snapshot)
        if (auto observer = h->delegate.lock()) observer->handleAlbumState(state);
}

void AlbumManager::fanOutResult(int32_t state, const std::optional<std::string>& musicId,
                                const std::shared_ptr<kit::ImageData>& picture) {
    const auto snapshot = registerList;
    for (const auto& h : snapshot)
        if (auto observer = h->delegate.lock()) observer->handleResut(state, musicId, picture);
}

void AlbumManager::requestAlbum(const LvMediaInfoPtr& song) {
    if (!song) return;
    currentMedia_ = song;
    if (albumTask_) {
        // A finished picture of the same song is handed out at once, without a loading state. If
        // the task has no picture, the song is requested again.
        if (song->isEqual(albumTask_->objectData()) && albumTask_->image()) {
            albumState = kStateReceived;
            fanOutResult(albumState, song->musicId(), albumTask_->image());
            return;
        }
        // Also a task still loading this very song: the new request starts afresh.
        albumTask_->cancelRequest();
        albumTask_.reset();
    }
    albumState = kStateLoading;
    fanOutState(albumState);
    albumTask_ = ImageTask::create();
    albumTask_->setCache(true);
    albumTask_->setObjectData(song);
    albumTask_->setDelegate(weak_from_this());
    // Started last, so that the answer finds the song and delegate in place.
    albumTask_->requestImage();
}

void AlbumManager::imageRequestCallback(ImageTask*, const std::shared_ptr<kit::ImageData>& image) {
    albumState = image ? kStateReceived : kStateNoPicture;
    // The id comes from `currentMedia_`, which matches because requestAlbum() cancels the former
    // task.
    fanOutResult(albumState, currentMedia_ ? currentMedia_->musicId() : std::nullopt, image);
}

void AlbumManager::forceRequestImage(const LvMediaInfoPtr& song) {
    if (!song) return;
    FacadePictureRequest record;
    record.kind = CActionAlbumImage::kKindAheadOfDownload;
    record.musicId = song->musicId();
    record.songName = song->songName();
    record.singerName = song->singerName();
    record.albumName = song->albumName();
    // An empty address is left unset, not sent as empty text.
    if (!song->iAlbumURL().empty()) record.pictureUrl = song->iAlbumURL();
    FacadeRequest request = std::move(record);
    LvFacade::sendMessage(CActionAlbumImage::kMessage, nullptr, &request);
}
