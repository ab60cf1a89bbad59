/*
 * Decides what the login fields accept, what a remembered digest shows and what a login sends in
 * the password's place, and words the failures. The functions keep no state of their own; only
 * remembered reads the credential store. shownDigest and digestFor belong together: the field is
 * filled with a prefix, and digestFor cuts the same prefix again to see whether it was left alone.
 */
#include "account/LoginInput.h"

#include "LvUtils/StringMD5.h"
#include "kit/core/StringValue.h"
#include "kit/core/Utf16.h"
#include "kit/store/CredentialStore.h"

namespace login_input {

using kit::leadingInteger;
using kit::utf16Length;
using kit::utf16Prefix;

namespace {
constexpr long long kLowestAccount = 10001;
}

bool isAccountNumber(const std::string& text) {
    if (text.empty()) return false;
    const long long value = leadingInteger(text);
    // The round trip through the number refuses leading zeros and stray characters: "010001" is
    // never the printed form of a number, so it fails even though its value may reach the minimum.
    return value >= kLowestAccount && std::to_string(value) == text;
}

bool isSendablePassword(const std::string& text) {
    const size_t length = utf16Length(text);
    return length >= 1 && length <= kPasswordMax;
}

bool accountFieldAccepts(const std::string& current, kit::TextRange range, const std::string& replacement) {
    if (range.length == 0 && leadingInteger(replacement) == 0 && replacement != "0") return false;
    // An empty replacement is a deletion and must pass at the limit too, or a full field could not
    // be shortened.
    return replacement.empty() || utf16Length(current) < kAccountFieldMax;
}

bool passwordFieldAccepts(const std::string& current, const std::string& replacement, size_t limit) {
    return replacement.empty() || utf16Length(current) < limit;
}

std::optional<std::string> remembered(const char* name) {
    const kit::Value v = kit::CredentialStore::shared().get(name);
    if (!v.string()) return std::nullopt;
    return *v.string();
}

std::string shownDigest(const std::string& digest) { return utf16Prefix(digest, kShownDigest); }

Digest digestFor(const std::string& password, const std::optional<std::string>& rememberedDigest) {
    // An untouched field holds only the digest's first ten characters, and hashing those would not
    // give the password's digest, so the whole remembered one is returned.
    if (rememberedDigest && password == shownDigest(*rememberedDigest)) return {*rememberedDigest, false};
    return {md5sum(password), true};
}

const char* failureText(int32_t code, const char* timeOutText) {
    switch (code) {
        case 56: return "禁止登录。";
        case 57: return "密码验证失败。";
        case 58: return "因登录频率限制，登录失败。";
        case 59: return "密码错误。";
        case 60: return "Kivo号码错误。";
        case 72: return timeOutText;
        case 73:
        case 74: return "网络连接异常，请检查网络后重试。";
        default: return "因未知错误，登录失败。";
    }
}

}  // namespace login_input
