#pragma once
// What the opener of a paged online song list does for it: fetch the next page, and fetch
// again after a failure.
class NetSongListViewDataSource {
public:
    virtual ~NetSongListViewDataSource() = default;
    virtual void requestNextPage() = 0;
    virtual void refreshPage() = 0;
};
