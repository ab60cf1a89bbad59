#pragma once
// What the opener of a music-video list does for it: fetch the next page, and fetch again after
// a failed first page.
class MVListViewDataSource {
public:
    virtual ~MVListViewDataSource() = default;
    virtual void requestMVListNextPage() = 0;
    virtual void refreshMVListPage() = 0;
};
