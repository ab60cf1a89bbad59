/*
 * Builds new rows and holders and fills them from a source that stays unchanged. A holder copy
 * sets its own fields first and then appends a copyRow result for each source row, keeping their
 * order. List and search rows share one template for their common song fields, and each overload
 * adds its own. Since every target starts fresh and the text setters ignore nil, a nil text in the
 * source is nil in the copy.
 */
#include "Utils/Parser/HolderCopies.h"

#include "Utils/Parser/CCmdMusicPage.h"
#include "Utils/Parser/CCmdNormalList.h"
#include "Utils/Parser/CCmdSearch.h"

namespace holdercopy {

namespace {
// The song fields that list and search rows both carry.
template <class Row>
std::unique_ptr<Row> copySongFields(const Row& r) {
    // Works for a row type that has all of these getters and setters. A field that just one of the
    // row types carries belongs in that type's copyRow.
    auto c = std::make_unique<Row>();
    c->setSongName(r.songName());
    c->setSingerName(r.singerName());
    c->setAlbumName(r.albumName());
    c->setSongId(r.songId());
    c->setAction(r.action());
    c->setIndex(r.index());
    c->setDuration(r.duration());
    c->setUrl(r.url());
    c->setSize(r.size());
    c->setHqUrl(r.hqUrl());
    c->setHqType(r.hqType());
    c->setHqSize(r.hqSize());
    return c;
}
}  // namespace

std::unique_ptr<CNormalListItem> copyRow(const CNormalListItem& r) {
    auto c = copySongFields(r);
    c->setCount(r.count());
    c->setListId(r.listId());
    c->setListVersion(r.listVersion());
    c->setTag(r.tag());
    return c;
}

std::unique_ptr<CSearchItem> copyRow(const CSearchItem& r) {
    auto c = copySongFields(r);
    // The album picture, cid and the lrc and qrc addresses are not copied, so they read as nil, or
    // 0 for cid, in the copy.
    c->setAlbumCount(r.albumCount());
    c->setGt(r.gt());
    return c;
}

std::unique_ptr<CNetMusicItem> copyRow(const CNetMusicItem& r) {
    auto c = std::make_unique<CNetMusicItem>();
    c->setName(r.name());
    c->setSingerName(r.singerName());
    c->setAlbumName(r.albumName());
    c->setGl(r.gl());
    c->setKind(r.kind());
    c->setAction(r.action());
    c->setIndex(r.index());
    c->setDuration(r.duration());
    c->setUrl(r.url());
    for (const auto& g : r.subEntries()) {
        // The kept texts travel, all but the one holding "href4"; the parsed fields stay empty.
        GroupItemInfo s;
        // These four numbers have no kept-text twin, so they come from the parsed fields; without
        // them the entry would read as type 0 with -1 for the others.
        s.type = g.type;
        s.act = g.act;
        s.cid = g.cid;
        s.gt = g.gt;
        s.href2Text = g.href2Text;
        s.glText = g.glText;
        s.info1Text = g.info1Text;
        s.dirText = g.dirText;
        c->subEntries().push_back(std::move(s));
    }
    return c;
}

std::unique_ptr<CCmdNormalList> copyHolder(const CCmdNormalList& h) {
    auto c = std::make_unique<CCmdNormalList>();
    c->setReserved(h.reserved());
    c->setStart(h.start());
    c->setTotal(h.total());
    c->setEnd(h.end());
    c->setReservedText(h.reservedText());
    c->setAccount(h.account());
    c->setPasswordDigest(h.passwordDigest());
    c->setVerifyKey(h.verifyKey());
    c->setVerifyCode(h.verifyCode());
    c->setListId(h.listId());
    c->setReservedText2(h.reservedText2());
    c->setLeftDay(h.leftDay());
    // The row is dereferenced without a check, so the holder must not contain null pointers.
    for (const auto& row : h.items()) c->items().push_back(copyRow(*row));
    return c;
}

std::unique_ptr<CCmdSearch> copyHolder(const CCmdSearch& h) {
    auto c = std::make_unique<CCmdSearch>();
    c->setStart(h.start());
    c->setTotal(h.total());
    c->setEnd(h.end());
    c->setKeyword(h.keyword());
    c->setAccount(h.account());
    c->setSearchType(h.searchType());
    c->setGl(h.gl());
    c->setGt(h.gt());
    for (const auto& row : h.items()) c->items().push_back(copyRow(*row));
    return c;
}

std::unique_ptr<CCmdMusicPage> copyHolder(const CCmdMusicPage& h) {
    // The message is passed to the constructor; the rows are the only other thing copied.
    auto c = std::make_unique<CCmdMusicPage>(h.message());
    for (const auto& row : h.items()) c->items().push_back(copyRow(*row));
    return c;
}

}  // namespace holdercopy
