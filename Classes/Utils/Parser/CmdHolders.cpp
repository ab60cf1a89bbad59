// Out-of-line destructors: one home for the holders' and rows' virtual tables.
#include "Utils/Parser/CCmdADPic.h"
#include "Utils/Parser/CCmdAlbum.h"
#include "Utils/Parser/CCmdDownloadKey.h"
#include "Utils/Parser/CCmdHeaderIcon.h"
#include "Utils/Parser/CCmdLyric.h"
#include "Utils/Parser/CCmdMusicPage.h"
#include "Utils/Parser/CCmdNormalList.h"
#include "Utils/Parser/CCmdSearch.h"

// Under the Itanium C++ ABI a virtual table is emitted where the first non-inline virtual function
// is defined. A new holder or row that declares its destructor out of line therefore needs its
// definition here, or linking fails.
CCmdBase::~CCmdBase() = default;
CCmdNormalList::~CCmdNormalList() = default;
CCmdSearch::~CCmdSearch() = default;
CCmdMusicPage::~CCmdMusicPage() = default;
CCmdAlbum::~CCmdAlbum() = default;
CCmdLyric::~CCmdLyric() = default;
CCmdADPic::~CCmdADPic() = default;
CCmdHeaderIcon::~CCmdHeaderIcon() = default;
CCmdDownloadKey::~CCmdDownloadKey() = default;

CNormalListItem::~CNormalListItem() = default;
CSearchItem::~CSearchItem() = default;
CNetMusicItem::~CNetMusicItem() = default;
