#pragma once
// Parser of the favourites and login replies: the login record with the account's server
// lists and their songs, and the session id the reply echoes.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Utils/Parser/CParseXMLBase.h"

// One server list of the account (a `d` element).
struct DirInfo {
    std::optional<std::string> id;
    std::optional<std::string> dv;  // the list's version
    std::optional<std::string> n;   // the list's name, decoded from Base64
    int32_t c = 0;                  // its song count
    int32_t o = -1;                 // its option value
    std::vector<ItemInfo> items;    // one per `item`, in document order
};

// The `favor` block of a reply. Holds secrets (`auth`, `a8crt`): never logged.
struct LoginInfo {
    int32_t seq = -1;
    std::optional<std::string> auth;
    std::optional<std::string> kivo;  // the account number
    int32_t ret = -1;                 // the server's answer code
    std::optional<std::string> skey;  // key of the verification picture
    std::optional<std::string> img;   // the verification picture's bytes, decoded from Base64
    uint32_t imgLength = 0;
    int32_t dc = 0;
    std::vector<DirInfo> dirs;
    int32_t sarnic = 0;                   // the membership flag
    std::optional<std::string> nickname;  // decoded from Base64
    std::optional<std::string> a8crt;     // the credential for the dedication requests
    std::optional<std::string> face;      // face picture address
    int32_t leftday = 0;
};

class CParseXMLFavo : public CParseXMLBase {
public:
    CParseXMLFavo();
    ~CParseXMLFavo() override;

    LoginInfo loginInfo;
    // The session id echoed by the reply (a login through the region lock gets a fresh one).
    std::optional<std::string> sid;

protected:
    void Walk(const tinyxml2::XMLElement& root) override;
};
