/*
 * Collects statistics lines in a file and uploads them in batches. addRecord() drops a record when
 * the file is over its limit, else processStatisticData() appends it and may start
 * postStatisticItem(). While posting_ is set the file is left alone and new lines gather in
 * cacheStr, so that sentBytes_ still describes the start of the file. Success removes those bytes;
 * failure and timeout keep them, and all three put the held lines into the file.
 */
#include "protocol/StatisticManager.h"

#include <mutex>

#include "LvUtils/FileManager.h"
#include "LvUtils/GZIPHelper.h"
#include "kit/core/Log.h"
#include "kit/core/Timer.h"
#include "kit/store/Files.h"
#include "protocol/Mini_TTURLRequest.h"
#include "protocol/ProtocolSettings.h"
#include "protocol/ReachabilityManager.h"

namespace {
std::mutex gHostMutex;
// Unset: the host of the protocol server, so one --service address moves every service.
std::optional<std::string> gStatisticsHost;
}  // namespace

StatisticManager& StatisticManager::shareStatisticManager() { return *kit::SharedInstance<StatisticManager>::get(); }

void StatisticManager::resetForTesting() {
    // Ended explicitly, so the timer and request go even if another shared_ptr keeps the old
    // manager alive.
    kit::SharedInstance<StatisticManager>::get()->endUpload();
    kit::SharedInstance<StatisticManager>::reset();
    std::lock_guard lock(gHostMutex);
    gStatisticsHost.reset();
}

StatisticManager::~StatisticManager() { endUpload(); }

std::string StatisticManager::statisticsHost() {
    {
        // The lock is released before ProtocolSettings takes its own, so the two are not held
        // together.
        std::lock_guard lock(gHostMutex);
        if (gStatisticsHost) return *gStatisticsHost;
    }
    std::string root = ProtocolSettings::rootAddress();
    if (const size_t scheme = root.find("://"); scheme != std::string::npos) root.erase(0, scheme + 3);
    return root.substr(0, root.find('/'));
}

void StatisticManager::setStatisticsHost(std::string host) {
    std::lock_guard lock(gHostMutex);
    gStatisticsHost = std::move(host);
}

std::string StatisticManager::statisticFilePath() const {
    return FileManager::sharedFileManager()->getConfigFileDir() + kFileName;
}

uint64_t StatisticManager::statisticFileSize() const { return kit::Files::fileSize(statisticFilePath()).value_or(0); }

// Checked before the append, so the last accepted line may carry the file past the limit. Lines
// held in cacheStr are not counted.
bool StatisticManager::canWriteStatisticData() const { return statisticFileSize() <= kFileLimit; }

void StatisticManager::createStatisticFile() {
    const std::string path = statisticFilePath();
    if (kit::Files::exists(path)) return;
    kit::Files::createDirectories(FileManager::sharedFileManager()->getConfigFileDir());
    if (kit::Files::createFile(path)) FileManager::sharedFileManager()->addSkipBackupAttributeToItemAtURL(path);
}

void StatisticManager::addRecord(StatisticRecord* record) {
    // A full file takes nothing more until an upload empties it.
    if (!record || !canWriteStatisticData()) return;
    processStatisticData(record->packageItem());
}

void StatisticManager::processStatisticData(const std::string& line) {
    if (posting_) {
        cacheStr += line;
        return;
    }
    // Held lines go first, which keeps the records in the order they arrived.
    writeCache();
    createStatisticFile();
    kit::Files::append(statisticFilePath(), line);
    // Exactly 20,480 bytes do not start an upload, 20,481 do. Without Wi-Fi the file stays over
    // the threshold, and each further append asks again.
    if (statisticFileSize() > kUploadThreshold) postStatisticItem();
}

void StatisticManager::writeCache() {
    if (cacheStr.empty()) return;
    createStatisticFile();
    kit::Files::append(statisticFilePath(), cacheStr);
    cacheStr.clear();
}

std::optional<std::string> StatisticManager::encodeWithDest(const std::string& src) {
    // The output grows as the compressor needs, so a file of a few records, whose gzip form is
    // longer than the file itself, uploads too.
    auto gz = GZIPHelper::compressData(src);
    // Empty output for non-empty input counts as a compressor failure.
    if (!gz || (gz->empty() && !src.empty())) return std::nullopt;
    // The length is that of the uncompressed text: 20,500 bytes is 0x5014, sent after the "@" as
    // 00 00 50 14.
    const auto n = static_cast<uint32_t>(src.size());
    std::string body = {'@', static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
                        static_cast<char>(n)};
    return body + *gz;
}

void StatisticManager::postStatisticItem() {
    // Counted before the early returns, so it also covers calls that upload nothing.
    ++postRequests_;
    if (!ReachabilityManager::sharedInstance().isThroughWifi()) return;
    // One upload at a time: a second one would send lines the first may already have delivered.
    if (posting_) return;
    const uint64_t size = statisticFileSize();
    if (size == 0) return;
    kit::log::info("file size is:%llu", static_cast<unsigned long long>(size));
    auto data = kit::Files::readFile(statisticFilePath());
    if (!data || data->empty()) return;
    kit::log::info("file data is:%zu", data->size());
    auto body = encodeWithDest(*data);
    if (!body) return;

    auto request = Mini_TTURLRequest::requestWithURL("http://" + statisticsHost() + kUploadPath,
                                                     std::weak_ptr<Mini_TTURLRequestDelegate>(shared_from_this()));
    request->setResponse(std::make_shared<Mini_TTURLDataResponse>());
    request->setHttpMethod(std::string("POST"));
    request->setContentType(std::string("text/plain"));
    request->setHttpBody(std::move(*body));
    // The upload state is complete before send(), because the outcome callbacks ignore a report
    // unless posting_ is set and the request matches iRequest.
    iRequest = request;
    // Counts file bytes, not the compressed body, since this is what success erases from the file.
    sentBytes_ = data->size();
    posting_ = true;
    ++uploads_;
    // A weak pointer, so the timer does not keep the manager alive.
    std::weak_ptr<StatisticManager> weak = weak_from_this();
    iTimer = kit::Timer::schedule(kUploadTimeout, true, [weak](kit::Timer&) {
        if (auto self = weak.lock()) self->Timeout();
    });
    // The request layer may answer at once (an address it cannot use).
    request->send();
}

// Common end of an upload, harmless when none is running. It leaves sentBytes_ and cacheStr to the
// caller.
void StatisticManager::endUpload() {
    if (iTimer) {
        iTimer->invalidate();
        iTimer.reset();
    }
    if (iRequest) {
        // Moved out first, so that a report made during cancel() no longer matches iRequest and is
        // ignored.
        auto request = std::move(iRequest);
        request->cancel();
    }
    posting_ = false;
}

void StatisticManager::requestDidFinishLoad(const std::shared_ptr<Mini_TTURLRequest>& request) {
    if (!posting_ || request != iRequest) return;
    // Cleared before endUpload(), which would otherwise cancel a request that has already
    // finished.
    iRequest.reset();
    endUpload();
    // Drop exactly what was sent; anything behind it, and the lines held meanwhile, stay.
    std::string rest = kit::Files::readFile(statisticFilePath()).value_or(std::string());
    // Limited to the bytes present, in case the file has shrunk or vanished. With 20,500 bytes
    // sent and 80 held, the new file has 80 bytes.
    rest.erase(0, std::min<uint64_t>(sentBytes_, rest.size()));
    rest += cacheStr;
    cacheStr.clear();
    sentBytes_ = 0;
    const std::string path = statisticFilePath();
    if (kit::Files::writeAtomically(path, rest)) FileManager::sharedFileManager()->addSkipBackupAttributeToItemAtURL(path);
}

void StatisticManager::request(const std::shared_ptr<Mini_TTURLRequest>& request, const kit::Error&) {
    if (!posting_ || request != iRequest) return;
    iRequest.reset();
    endUpload();
    sentBytes_ = 0;
    // Runs after endUpload(); the file still holds the unsent lines, and the held ones follow
    // them.
    writeCache();
}

void StatisticManager::Timeout() {
    if (!posting_) return;
    // The request is given up so that a late success cannot drop lines a later upload carries;
    // every record stays for the next upload.
    endUpload();
    sentBytes_ = 0;
    writeCache();
}

std::vector<std::string> StatisticManager::pendingLines() const {
    std::string all = kit::Files::readFile(statisticFilePath()).value_or(std::string()) + cacheStr;
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < all.size()) {
        size_t end = all.find("\r\n", start);
        // A last piece without CR LF is returned as a line of its own; complete lines keep their
        // CR LF.
        if (end == std::string::npos) {
            lines.push_back(all.substr(start));
            break;
        }
        lines.push_back(all.substr(start, end + 2 - start));
        start = end + 2;
    }
    return lines;
}
