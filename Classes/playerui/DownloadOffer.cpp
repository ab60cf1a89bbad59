/*
 * Decides whether a song can be downloaded, asking the manager only after the song's own flags
 * pass.
 */
#include "playerui/DownloadOffer.h"

#include "player/MusicDownloadManager.h"

bool offersDownload(const LvMediaInfo& song) {
    return song.musicType() == 0 && song.hasCopyRight() &&
           MusicDownloadManager::getInstance().canDownloadAble(song.musicId().value_or(""), song.hqType1());
}
