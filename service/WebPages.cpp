/*
 * Serves two linked HTML pages and their style sheet from constants built into the program.
 * installWebPages() makes a table from request path to text and content type and gives the route
 * its own copy. A GET under the prefix looks up its exact path there and gets a 404 if it is
 * absent. The table never changes after that, so requests need no lock.
 */
#include "service/WebPages.h"

#include <httplib.h>

#include <map>

#include "service/Service.h"

namespace lirvo::service {
namespace {

// The pages refer to these class names, so renaming one here means changing the HTML below.
const char* const kStyleSheet = R"css(
html { background-color: #f3f6fa; }
body { margin: 0; padding: 16px 14px; color: #2b3440; font-size: 15px; }
h1 { margin: 0 0 10px 0; font-size: 21px; color: #1f4f96; text-align: center; }
p { margin: 8px 0; line-height: 22px; }
.banner { display: block; width: 292px; height: 97px; margin: 0 0 12px 0; border-radius: 8px; }
.box { background-color: #ffffff; border: 1px solid #c9d6e6; border-radius: 8px; padding: 8px 12px; }
ul { margin: 6px 0 6px 20px; padding: 0; }
li { margin: 4px 0; line-height: 20px; }
a.button { display: block; margin: 14px 20px 0 20px; padding: 10px 0; text-align: center;
           background-color: #3c78c8; color: #ffffff; text-decoration: none; border-radius: 6px;
           font-size: 17px; }
.note { color: #7a8694; font-size: 12px; text-align: center; }
)css";

// The links are relative: from "/i/vip_download.html", "vip.css" resolves to "/i/vip.css", so
// pages and style sheet must stay in one folder. The picture's path lies outside the prefix and is
// not served from this table.
const char* const kDownloadPage = R"html(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Sarnic会员下载</title>
<link rel="stylesheet" type="text/css" href="vip.css"></head>
<body>
<h1>Sarnic会员专享下载</h1>
<img class="banner" src="/pic/ad_701.png" alt="">
<div class="box">
<p>保护知识版权，尊重音乐创作。升级为Sarnic会员后即可下载歌曲：</p>
<ul><li>海量正版歌曲随心下载</li><li>高品质音乐畅听</li><li>每月点歌次数加倍</li></ul>
</div>
<a class="button" href="vip_benefits.html">了解Sarnic特权</a>
<p class="note">开通后重新登录即可生效</p>
</body></html>
)html";

const char* const kBenefitsPage = R"html(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Sarnic特权</title>
<link rel="stylesheet" type="text/css" href="vip.css"></head>
<body>
<h1>Sarnic特权</h1>
<div class="box">
<p>下载：正版歌曲不限首数。</p>
<p>音质：高品质音乐下载与试听。</p>
<p>点歌：每月可为好友点歌更多次。</p>
</div>
<a class="button" href="vip_download.html">返回</a>
</body></html>
)html";

}  // namespace

void installWebPages(Service& service) {
    // Owned by the route, so it lives as long as the service's threads that read it (a static
    // table was destroyed at exit while a worker could still be answering).
    const std::map<std::string, std::pair<const char*, const char*>> files = {
        {kVipDownloadPage, {kDownloadPage, "text/html; charset=utf-8"}},
        {kVipBenefitsPage, {kBenefitsPage, "text/html; charset=utf-8"}},
        {kVipStyleSheet, {kStyleSheet, "text/css; charset=utf-8"}},
    };
    // The copied table holds only pointers to the texts, which is enough because string literals
    // last as long as the program.
    service.addRoute("GET", kWebPagePrefix, [files](const httplib::Request& req, httplib::Response& res) {
        // httplib keeps the query string out of `path`, so "/i/vip.css?x=1" still matches, while
        // "/i/" alone does not.
        auto it = files.find(req.path);
        if (it == files.end()) {
            res.status = 404;
            res.set_content("not found\n", "text/plain");
            return;
        }
        res.set_content(it->second.first, it->second.second);
    });
}

}  // namespace lirvo::service
