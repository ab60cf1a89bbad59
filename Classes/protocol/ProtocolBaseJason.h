#pragma once
// Protocol objects whose reply is JSON: the reply's head bytes are skipped, the rest inflated
// and read as a JSON value, whose "code" becomes the return code (911 when it does not parse);
// and the report of a recommended-application channel (cid 269), which sends an error report
// when the service answers a non-zero code. Main thread (see ProtocolBase); the JSON getters
// keep no state and serve any thread.
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "protocol/ProtocolBase.h"

class ProtocolBaseJason : public ProtocolBase {
public:
    static constexpr int32_t kParseErrorCode = 911;

    bool parseCompressedData(const std::string& data) override;
    // The parsed reply; nothing in the base.
    virtual void onParseJasonData(const nlohmann::json& /*value*/) {}
    // With bGetXml, the address with its host replaced by the JSON host.
    std::optional<std::string> getProcessedUrl() override;

    // Every occurrence of the address's host, in any case, replaced by the JSON host; nil stays
    // nil and "" stays "".
    static std::optional<std::string> getProperJsonUrl(const std::optional<std::string>& url);
    // YES when the dictionary's "code" is 0; else logs its "code" and "msg".
    bool isSuccessfulReturnCode(const nlohmann::json& dictionary) const;

    // Values of a JSON dictionary: 0 or nil when it is none, the key is missing or the value is
    // null. Numbers and numeric texts both read as numbers.
    static int32_t getIntegerFromDictionary(const nlohmann::json& dictionary, const std::string& key);
    static uint64_t getUnsignedLongFromDictionary(const nlohmann::json& dictionary, const std::string& key);
    static int64_t getLongLongFromDictionary(const nlohmann::json& dictionary, const std::string& key);
    static bool getBoolFromDictionary(const nlohmann::json& dictionary, const std::string& key);
    // With isBase64Format, the value's Base64 decoded as UTF-8 ("" when that fails).
    static std::optional<std::string> getStringFromDictionary(const nlohmann::json& dictionary, const std::string& key,
                                                              bool isBase64Format);

    int32_t returnCode() const { return returnCode_; }

protected:
    const char* className() const override { return "ProtocolBaseJason"; }
    int32_t returnCode_ = 0;
};

class AppRecDataReportProtocol : public ProtocolBaseJason {
public:
    static constexpr int32_t kCid = 269;
    // The component type of the error report a refusal sends.
    static constexpr int32_t kErrorComponentType = 2;

    AppRecDataReportProtocol() { setCid(kCid); }

    std::optional<std::string> getUrl() override;
    void onAddDataInRoot(_xmlNode* root) override;
    void onParseJasonData(const nlohmann::json& value) override;

    int32_t recChid() const { return recChid_; }
    void setRecChid(int32_t v) { recChid_ = v; }

protected:
    const char* className() const override { return "AppRecDataReportProtocol"; }

private:
    int32_t recChid_ = 0;
};
