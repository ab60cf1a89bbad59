#pragma once
// What the login forms share of their input: which account numbers and passwords may be typed and
// sent, what a remembered digest shows in the password field, and which digest a login sends.
// The digest stands in for the password, so it is read here only from the credential store.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "kit/ui/TextField.h"

namespace login_input {

// Most characters the account field takes.
inline constexpr size_t kAccountFieldMax = 10;
// Longest password a login sends.
inline constexpr size_t kPasswordMax = 18;
// Characters of a remembered digest that the password field shows.
inline constexpr size_t kShownDigest = 10;

// Not empty, at least the lowest account number, and written exactly as that number.
bool isAccountNumber(const std::string& text);
// Whether a password of this text may be sent: 1 to kPasswordMax characters.
bool isSendablePassword(const std::string& text);
// The account field's rule for one edit of `current`: an insertion that replaces nothing and does
// not read as a number (unless it is "0") is refused; text goes in only below kAccountFieldMax.
bool accountFieldAccepts(const std::string& current, kit::TextRange range, const std::string& replacement);
// A password field holding at most `limit` characters.
bool passwordFieldAccepts(const std::string& current, const std::string& replacement, size_t limit);

// A remembered credential (kKivoIDKEY, kKivoPEDKEY); nil when none is kept.
std::optional<std::string> remembered(const char* name);
// What the password field shows of a remembered digest: its first kShownDigest characters.
std::string shownDigest(const std::string& digest);

// The digest a login sends for the password typed: the remembered one while the field still shows
// its pre-filled part, otherwise the MD5 of what was typed.
struct Digest {
    std::string value;
    bool typed = false;
};
Digest digestFor(const std::string& password, const std::optional<std::string>& rememberedDigest);

// The text of a failed login (answer codes 56 to 60, 72 to 74, anything else "unknown"). The two
// login screens word the time-out (72) each their own way.
const char* failureText(int32_t code, const char* timeOutText);

}  // namespace login_input
