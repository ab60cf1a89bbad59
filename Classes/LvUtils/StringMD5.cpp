/*
 * Hashes the text in one OpenSSL call and writes each digest byte as two digits, high half first;
 * a failed digest gives an empty string.
 */
#include "LvUtils/StringMD5.h"

#include <openssl/evp.h>

std::string md5sum(std::string_view text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &len, EVP_md5(), nullptr) != 1) return {};
    static const char* hex = "0123456789abcdef";
    std::string out;
    out.reserve(len * 2);
    for (unsigned int i = 0; i < len; ++i) {
        out.push_back(hex[digest[i] >> 4]);
        out.push_back(hex[digest[i] & 0xF]);
    }
    return out;
}
