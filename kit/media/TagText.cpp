#include "kit/media/TagText.h"

#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tdebuglistener.h>
#include <taglib/tstring.h>
#include <unicode/ucnv.h>
#include <unicode/unistr.h>

#include <mutex>
#include <vector>

#include "kit/core/Log.h"

namespace kit {

namespace {

std::optional<std::string> decodeGbk(const std::string& bytes) {
    UErrorCode err = U_ZERO_ERROR;
    UConverter* cnv = ucnv_open("GBK", &err);
    if (U_FAILURE(err)) return std::nullopt;
    // Any byte sequence that is not GBK makes the whole text "not GBK".
    ucnv_setToUCallBack(cnv, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
    std::vector<UChar> out(bytes.size() + 1);
    int32_t n = ucnv_toUChars(cnv, out.data(), static_cast<int32_t>(out.size()), bytes.data(),
                              static_cast<int32_t>(bytes.size()), &err);
    ucnv_close(cnv);
    if (U_FAILURE(err)) return std::nullopt;
    std::string utf8;
    icu::UnicodeString(out.data(), n).toUTF8String(utf8);
    return utf8;
}

std::string latin1ToUtf8(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

TagLib::String parseLegacy(const TagLib::ByteVector& data) {
    return TagLib::String(decodeLegacyTagText(std::string(data.data(), data.size())), TagLib::String::UTF8);
}

class LegacyId3v2Text : public TagLib::ID3v2::Latin1StringHandler {
public:
    TagLib::String parse(const TagLib::ByteVector& data) const override { return parseLegacy(data); }
};

class LegacyId3v1Text : public TagLib::ID3v1::StringHandler {
public:
    TagLib::String parse(const TagLib::ByteVector& data) const override {
        return parseLegacy(data).stripWhiteSpace();
    }
};

// TagLib's complaints about damaged files are routine for a music folder: keep them at debug.
class TagLibLog : public TagLib::DebugListener {
public:
    void printMessage(const TagLib::String& msg) override { log::debug("taglib: %s", msg.toCString(true)); }
};

void installHandlers() {
    static std::once_flag once;
    std::call_once(once, [] {
        static LegacyId3v2Text v2;
        static LegacyId3v1Text v1;
        static TagLibLog logger;
        TagLib::ID3v2::Tag::setLatin1StringHandler(&v2);
        TagLib::ID3v1::Tag::setStringHandler(&v1);
        TagLib::setDebugListener(&logger);
    });
}

std::optional<std::string> field(const TagLib::String& s) {
    std::string v = s.to8Bit(true);
    if (v.empty()) return std::nullopt;
    return v;
}

}  // namespace

std::string decodeLegacyTagText(const std::string& raw) {
    std::string bytes = raw.substr(0, raw.find('\0'));
    bool ascii = true;
    for (unsigned char c : bytes) ascii = ascii && c < 0x80;
    if (ascii) return bytes;
    if (auto gbk = decodeGbk(bytes)) return *gbk;
    return latin1ToUtf8(bytes);
}

TagText readMp3Tags(const std::filesystem::path& path) {
    installHandlers();
    TagText out;
    TagLib::MPEG::File file(path.c_str(), true, TagLib::AudioProperties::Average);
    if (!file.isValid()) return out;
    if (TagLib::Tag* tag = file.tag()) {
        out.title = field(tag->title());
        out.album = field(tag->album());
        out.artist = field(tag->artist());
    }
    if (auto* props = file.audioProperties()) out.duration = props->lengthInMilliseconds() / 1000.0;
    return out;
}

}  // namespace kit
