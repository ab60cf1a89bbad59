// The service's web pages: the membership page and what it refers to are all served.
#include <gtest/gtest.h>
#include <httplib.h>

#include "service/WebPages.h"
#include "support/ServiceFixture.h"

using namespace lirvo::service;

class WebPagesServiceTest : public lirvo::test::ServiceTest {};

TEST_F(WebPagesServiceTest, ThePagesTheirStyleSheetAndPictureAreServed) {
    httplib::Client c("127.0.0.1", svc().port());
    c.set_read_timeout(10);
    struct Case {
        std::string path;
        int status;
        std::string type;  // start of the content type
        // May be empty, as for the picture and the 404; then only status and type are checked.
        std::vector<std::string> holds;
    } cases[] = {
        {kVipDownloadPage, 200, "text/html", {"href=\"vip.css\"", "src=\"/pic/ad_701.png\"", "href=\"vip_benefits.html\""}},
        {kVipBenefitsPage, 200, "text/html", {"href=\"vip.css\"", "href=\"vip_download.html\""}},
        {kVipStyleSheet, 200, "text/css", {"background-color"}},
        {"/pic/ad_701.png", 200, "image/png", {}},
        {"/i/other.html", 404, "text/plain", {}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.path);
        auto r = c.Get(k.path);
        // httplib gives an empty result when no response came, so this must stop the test before r
        // is dereferenced.
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, k.status);
        // A match at position 0 only, so a type followed by parameters, such as "text/html;
        // charset=utf-8", still passes while one that merely contains the text does not.
        EXPECT_EQ(r->get_header_value("Content-Type").rfind(k.type, 0), 0u);
        for (const auto& text : k.holds) EXPECT_NE(r->body.find(text), std::string::npos) << text;
    }
}
