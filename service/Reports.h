#pragma once
// The report routes of the protocol objects, each a POST of an XML request document:
//   "/fcgi-bin/3g_actdata_rpt" (cid 269)  the channel report, answered with the head bytes and a
//                                          gzip JSON object {"code": N};
//   "/fcgi-bin/3g_err_mntr"    (cid 256)  an error report, answered with a framed ok document;
//   "/fcgi-bin/imusic_tj"      (cid 228)  the statistics upload: a gzip stream of the document
//                                          (no frame) whose `item` records follow the ids;
//                                          answered with a framed ok document, 400 when broken;
//   "/fcgi-bin/3g_lyric"       (cid 111)  a song's lyric, answered as the XML protocol's lyric
//                                          request (`item/txt` in Base64).
// Every request stays in the service's request log. Switches, given as the object "reports" of
// "/xml/switches" or set directly:
//   {"actdata": "code"|"no_code"|"empty"|"broken_json", "actdata_code": N, "lyric_twice": true}
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace lirvo::service {

class Service;

inline constexpr const char* kActDataPath = "/fcgi-bin/3g_actdata_rpt";
inline constexpr const char* kErrorMonitorPath = "/fcgi-bin/3g_err_mntr";
inline constexpr const char* kStatCollectPath = "/fcgi-bin/imusic_tj";
inline constexpr const char* kReportLyricPath = "/fcgi-bin/3g_lyric";
inline constexpr size_t kMaxReportText = 4 * 1024 * 1024;

struct ReportSwitches {
    enum class ActData { Code, NoCode, Empty, BrokenJson };
    ActData actData = ActData::Code;
    int actDataCode = 0;
    bool lyricTwice = false;  // the lyric reply carries its item twice
};

class Reports {
public:
    static std::shared_ptr<Reports> install(Service& service);
    static std::shared_ptr<Reports> of(const Service& service);

    void setSwitches(const ReportSwitches& s);
    ReportSwitches switches() const;

    // The document of a statistics upload body; nullopt when it is no gzip stream.
    static std::optional<std::string> statDocument(const std::string& body);

private:
    void takeSwitches(const nlohmann::json& all);

    mutable std::mutex mutex_;
    ReportSwitches switches_;
};

}  // namespace lirvo::service
