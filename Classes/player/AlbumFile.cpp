/*
 * Stores song covers as JPEG files and reads them back, with pathFor() giving both directions the
 * same path for the same names. A write encodes the picture, replaces the file and then marks it;
 * a read limits the file's size before decoding. Failures come back as false or null, and are
 * logged except when there is no path or no stored file.
 */
#include "player/AlbumFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "LvUtils/PictureSizes.h"
#include "LvUtils/FileManager.h"
#include "kit/core/ImageDecode.h"
#include "kit/core/Log.h"
#include "kit/store/Files.h"

namespace {
constexpr int kBestQuality = 100;

// A missing text and an empty one count the same.
bool present(const std::optional<std::string>& s) { return s && !s->empty(); }
}  // namespace

std::optional<std::string> AlbumFile::pathFor(const std::optional<std::string>& title,
                                              const std::optional<std::string>& singer,
                                              const std::optional<std::string>& album) {
    // Title "A/B" with singer "C" and an empty album gives "A_B-C.jpg"; a missing title with album
    // "D" gives "-D.jpg".
    const std::optional<std::string>& second = present(album) ? album : singer;
    if (!present(second)) return std::nullopt;
    std::string name = title.value_or(std::string()) + "-" + *second;
    std::replace(name.begin(), name.end(), '/', '_');
    // A zero byte would end the path early wherever it is passed on as a C string.
    std::replace(name.begin(), name.end(), '\0', '_');
    return FileManager::sharedFileManager()->getDirWithType(1) + name + ".jpg";
}

bool AlbumFile::writeToFileWithData(const kit::ImageData& cover, const std::optional<std::string>& title,
                                    const std::optional<std::string>& singer, const std::optional<std::string>& album) {
    const auto path = pathFor(title, singer, album);
    if (!path) return false;
    const std::string bytes = cover.encodeJPEG(kBestQuality);
    if (bytes.empty()) {
        kit::log::error("Album writeToFileWithData error:%s", "no picture to write");
        return false;
    }
    if (!kit::Files::writeAtomically(*path, bytes)) {
        kit::log::error("Album writeToFileWithData error:%s", std::strerror(errno));
        return false;
    }
    // The mark belongs to the file, so it is set again after each replacement.
    FileManager::sharedFileManager()->addSkipBackupAttributeToItemAtURL(*path);
    return true;
}

std::shared_ptr<kit::ImageData> AlbumFile::getAlbumWithName(const std::optional<std::string>& title,
                                                            const std::optional<std::string>& singer,
                                                            const std::optional<std::string>& album) {
    const auto path = pathFor(title, singer, album);
    if (!path) return nullptr;
    const auto stored = kit::Files::readStoredFile(*path, kMaxFileBytes);
    // No file just means that no cover was stored, so this is not logged.
    if (stored.status == kit::Files::ReadStatus::Missing) return nullptr;
    if (stored.status != kit::Files::ReadStatus::Ok) {
        kit::log::error("getAlbumWithName error:%s", stored.error ? std::strerror(stored.error) : "not a picture file");
        return nullptr;
    }
    auto picture = kit::decodeImage(stored.bytes, kLargestCoverSide, kLargestCoverSide);
    if (!picture || picture->empty()) {
        kit::log::error("getAlbumWithName error:%s", "not a picture");
        return nullptr;
    }
    return std::make_shared<kit::ImageData>(std::move(*picture));
}
