#pragma once
// The service's web pages, shown in the player's web view:
//   "/i/vip_download.html"  the membership download page: a style sheet, a picture (the first
//                           advert's, "/pic/ad_701.png") and a link to the benefits page;
//   "/i/vip_benefits.html"  the benefits page, with the same style sheet;
//   "/i/vip.css"            their style sheet.
// Any other path under "/i/" is 404. Slow or failing answers are the service's own faults.
#include <string>

namespace lirvo::service {

class Service;

inline constexpr const char* kWebPagePrefix = "/i/";
inline constexpr const char* kVipDownloadPage = "/i/vip_download.html";
inline constexpr const char* kVipBenefitsPage = "/i/vip_benefits.html";
inline constexpr const char* kVipStyleSheet = "/i/vip.css";

void installWebPages(Service& service);

}  // namespace lirvo::service
