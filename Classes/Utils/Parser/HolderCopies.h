#pragma once
// Deep copies of result holders and their rows, for the data hub's page caches. Each copy takes
// the fields a cached page needs and leaves the rest at the holder's defaults.
#include <memory>

class CCmdMusicPage;
class CCmdNormalList;
class CCmdSearch;
class CNetMusicItem;
class CNormalListItem;
class CSearchItem;

namespace holdercopy {

std::unique_ptr<CNormalListItem> copyRow(const CNormalListItem& row);
std::unique_ptr<CSearchItem> copyRow(const CSearchItem& row);
std::unique_ptr<CNetMusicItem> copyRow(const CNetMusicItem& row);

std::unique_ptr<CCmdNormalList> copyHolder(const CCmdNormalList& holder);
std::unique_ptr<CCmdSearch> copyHolder(const CCmdSearch& holder);
std::unique_ptr<CCmdMusicPage> copyHolder(const CCmdMusicPage& holder);

}  // namespace holdercopy
