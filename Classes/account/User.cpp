/*
 * Writes an account's number, nickname and membership flag under fixed keys and reads them back
 * into a new User. The key strings must stay the same in both methods. registerArchiveClass links
 * the class name to initWithCoder, once however often it is called.
 */
#include "account/User.h"

#include <mutex>

void User::encodeWithCoder(kit::Coder& coder) const {
    coder.encode("kivonum", kit::Value(kivoNum_));
    coder.encode("nickName", kit::Value(nickName_));
    coder.encode("userSarnic", kit::Value(sarnic_));
}

std::shared_ptr<User> User::initWithCoder(const kit::Decoder& decoder) {
    auto user = std::make_shared<User>();
    user->setKivoNum(decoder.decodeString("kivonum"));
    user->setNickName(decoder.decodeString("nickName"));
    user->setSarnic(decoder.decodeBool("userSarnic"));
    return user;
}

void User::registerArchiveClass() {
    static std::once_flag once;
    std::call_once(once, [] {
        kit::KeyedArchiver::registerClass(kArchiveClassName, [](const kit::Decoder& d) -> std::shared_ptr<kit::Codable> {
            return initWithCoder(d);
        });
    });
}
