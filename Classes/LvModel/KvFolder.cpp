/*
 * Builds singer tiles from song records and derives a tile's section letter. Both public builders
 * start from singerTile and differ only in the second line.
 */
#include "LvModel/KvFolder.h"

#include "LvModel/IndexLetter.h"
#include "LvModel/LvMediaInfo.h"

KvFolderPtr KvFolder::singerTile(const std::shared_ptr<LvMediaInfo>& singer) {
    auto tile = std::make_shared<KvFolder>();
    tile->setItemType(kKvFolderOnlineSinger);
    tile->setIsShowSelected(true);
    if (!singer) return tile;
    tile->setIdentification(singer->iAlbumURL());
    // In a singer row the songName field carries the text for the first line.
    tile->setLine1String(singer->songName());
    tile->setGl(singer->iGL());
    tile->setCid(singer->iCid());
    tile->setGt(singer->iGT());
    tile->setAlbumURL(singer->iAlbumURL());
    return tile;
}

KvFolderPtr KvFolder::initWithHotSinger(const std::shared_ptr<LvMediaInfo>& singer) {
    auto tile = singerTile(singer);
    if (singer) tile->setLine2String(singer->singerName());
    return tile;
}

KvFolderPtr KvFolder::initWithSearchSinger(const std::shared_ptr<LvMediaInfo>& singer) {
    auto tile = singerTile(singer);
    if (singer) tile->setLine2String(std::to_string(singer->albumCount()) + "张专辑");
    return tile;
}

std::string KvFolder::getLine1NameFirst() const {
    // Tested here because sectionLetterForName returns "" for an empty name, which would leave the
    // tile without a section.
    if (line1String().empty()) return "#";
    return sectionLetterForName(line1String());
}
