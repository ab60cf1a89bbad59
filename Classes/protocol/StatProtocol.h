#pragma once
// The statistics collector's upload (cid 228): an XML document of the session's ids and the
// record lines, gzip-compressed, posted without a frame head. The reply is not read: the host
// learns only the result code. Main thread.
#include <string>

#include "protocol/ProtocolBase.h"

class StatProtocol : public ProtocolBase {
public:
    static constexpr int32_t kCid = 228;
    StatProtocol() { setCid(kCid); }

    std::optional<std::string> getUrl() override;
    // createPostData:SIDStr:
    std::string createPostData(const std::string& uid, const std::string& sid) override;
    void onParseXmlData(_xmlDoc*) override {}

    const std::string& stats() const { return stats_; }
    void setStats(std::string v) { stats_ = std::move(v); }

protected:
    const char* className() const override { return "StatProtocol"; }

private:
    std::string stats_;
};
