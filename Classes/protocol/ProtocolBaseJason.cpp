/*
 * Replaces the XML reading of a reply with JSON while keeping the base's sending, inflating and
 * reporting. parseCompressedData stores the "code" in returnCode_ before it calls
 * onParseJasonData, so an override can rely on it. A result of kResultOK therefore means that the
 * reply was JSON, not that the service accepted the request; returnCode_ tells that. The report
 * class still sends an XML body and reads only the return code of the answer.
 */
#include "protocol/ProtocolBaseJason.h"

#include <libxml/tree.h>

#include <cstdlib>

#include "LvUtils/ComHelper.h"
#include "kit/core/Log.h"
#include "kit/core/Utf16.h"
#include "protocol/Base64Helper.h"
#include "protocol/ErrorReportProtocol.h"

namespace {

// The pointer leads into `d` and is valid only while `d` lives unchanged.
const nlohmann::json* valueOf(const nlohmann::json& d, const std::string& key) {
    if (!d.is_object()) return nullptr;
    auto it = d.find(key);
    if (it == d.end() || it->is_null()) return nullptr;
    return &*it;
}

// A number, or the leading number of a text.
template <class T>
T numberOf(const nlohmann::json* v) {
    // Texts are read by strtoll: "12ab" gives 12, "abc" gives 0, and a number too large stops at
    // the 64-bit limit. Objects and arrays give 0. The result is cast to T without a range check,
    // so an int32_t getter suits only values that fit.
    if (!v) return T{};
    if (v->is_boolean()) return static_cast<T>(v->get<bool>());
    if (v->is_number_integer()) return static_cast<T>(v->get<int64_t>());
    if (v->is_number_unsigned()) return static_cast<T>(v->get<uint64_t>());
    if (v->is_number_float()) {
        const double d = v->get<double>();
        // Converting a double outside the int64_t range is undefined, hence the bounds just inside
        // it. NaN fails both comparisons and gives 0; 3.9 is cut to 3.
        return d > -9.2e18 && d < 9.2e18 ? static_cast<T>(static_cast<int64_t>(d)) : T{};
    }
    if (v->is_string()) return static_cast<T>(std::strtoll(v->get_ref<const std::string&>().c_str(), nullptr, 10));
    return T{};
}

// Changes ASCII letters only, byte for byte, so positions found in the lowered copy also hold in
// the original; getProperJsonUrl depends on this.
std::string lowered(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

}  // namespace

// A reply that does not inflate, is not UTF-8 or is empty returns false with returnCode_
// unchanged; only text that is not JSON sets it to kParseErrorCode.
bool ProtocolBaseJason::parseCompressedData(const std::string& data) {
    auto text = inflateReply(data);
    if (!text || !kit::isValidUtf8(*text)) {
        kit::log::debug("%s -- 返回数据:\n(none)\n", className());
        return false;
    }
    // The reply's text may carry ids: its length only.
    kit::log::debug("%s -- 返回数据: %zu bytes\n", className(), text->size());
    if (text->empty()) return false;
    // With exceptions turned off, bad text gives a discarded value instead of a throw.
    nlohmann::json value = nlohmann::json::parse(*text, nullptr, false);
    if (value.is_discarded()) {
        returnCode_ = kParseErrorCode;
        kit::log::warn("json解析错误: %s", className());
        return false;
    }
    // A value without "code", or one that is not an object, counts as code 0.
    returnCode_ = getIntegerFromDictionary(value, "code");
    onParseJasonData(value);
    return true;
}

std::optional<std::string> ProtocolBaseJason::getProcessedUrl() {
    return bGetXml() ? getProperJsonUrl(getUrl()) : ProtocolBase::getProcessedUrl();
}

std::optional<std::string> ProtocolBaseJason::getProperJsonUrl(const std::optional<std::string>& url) {
    if (!url || url->empty()) return url;
    const auto host = ComHelper::getHostFromUrl(url);
    // An empty host would match at the same position forever in the loop below.
    if (!host || host->empty()) return url;
    const std::string json = getDefaultJsonHost();
    const std::string lower = lowered(*url), needle = lowered(*host);
    std::string out;
    size_t from = 0;
    // Searches the lowered copy and copies from the original, so the rest keeps its case. With
    // host "web" and JSON host "js", "//Web/A?r=web" becomes "//js/A?r=js".
    for (size_t at = lower.find(needle); at != std::string::npos; at = lower.find(needle, from)) {
        out.append(*url, from, at - from).append(json);
        from = at + needle.size();
    }
    out.append(*url, from, std::string::npos);
    return out;
}

bool ProtocolBaseJason::isSuccessfulReturnCode(const nlohmann::json& d) const {
    // An object without "code" counts as successful; a value that is not an object does not.
    if (d.is_object() && getIntegerFromDictionary(d, "code") == 0) return true;
    kit::log::warn("Protocol[%s] return failed code: %d, msg: %s", className(), getIntegerFromDictionary(d, "code"),
                   getStringFromDictionary(d, "msg", false).value_or("(null)").c_str());
    return false;
}

int32_t ProtocolBaseJason::getIntegerFromDictionary(const nlohmann::json& d, const std::string& key) {
    return numberOf<int32_t>(valueOf(d, key));
}

uint64_t ProtocolBaseJason::getUnsignedLongFromDictionary(const nlohmann::json& d, const std::string& key) {
    return numberOf<uint64_t>(valueOf(d, key));
}

int64_t ProtocolBaseJason::getLongLongFromDictionary(const nlohmann::json& d, const std::string& key) {
    return numberOf<int64_t>(valueOf(d, key));
}

bool ProtocolBaseJason::getBoolFromDictionary(const nlohmann::json& d, const std::string& key) {
    // Goes through the number, so the text "1" is true, while the text "true" and the number 0.5
    // are both false.
    return numberOf<int64_t>(valueOf(d, key)) != 0;
}

std::optional<std::string> ProtocolBaseJason::getStringFromDictionary(const nlohmann::json& d, const std::string& key,
                                                                       bool isBase64Format) {
    const nlohmann::json* v = valueOf(d, key);
    if (!v) return std::nullopt;
    // A value that is not a text is returned as its JSON form, so 12 gives "12".
    std::string text = v->is_string() ? v->get<std::string>() : v->dump();
    if (!isBase64Format) return text;
    // Failed decoding gives "", which keeps nil for a missing or null value.
    return Base64Helper::getDecordString(text).value_or("");
}

std::optional<std::string> AppRecDataReportProtocol::getUrl() {
    return "http://" + getDefaultBaseBovaHost() + "/fcgi-bin/3g_actdata_rpt";
}

void AppRecDataReportProtocol::onAddDataInRoot(xmlNode* root) {
    // These follow the common elements that createPostData has already added.
    addTextChild(root, "cid", std::to_string(kCid));
    addTextChild(root, "gl", std::to_string(recChid_));
}

void AppRecDataReportProtocol::onParseJasonData(const nlohmann::json&) {
    // A reply that is not JSON never gets here, so kParseErrorCode from a failed parse is not
    // reported as a service error.
    if (returnCode_ != 0)
        ErrorReportProtocol::sendErrorReportWithErrorCID(kCid, kErrorComponentType, returnCode_, std::string());
}
