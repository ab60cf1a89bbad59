/*
 * Turns application events into one-line XML records, gathers them in a local file and uploads
 * that file in bulk. The builders fill a StatInfo with a command number and its fields, and
 * addStatInfo appends its line to the file. uploadData hands the whole file to a StatProtocol and
 * notes its length in sentBytes_, so that hostCallBackWithWorkProtocol can cut off just that part
 * once the server has answered. Crash records and the channel report bypass the file and have
 * their own protocol slots, so one upload of each kind can run beside the others.
 */
#include "protocol/LirvoStat.h"

#include <atomic>
#include <mutex>

#include "LvModel/SongInfo.h"
#include "LvUtils/FileHelper.h"
#include "kit/core/Log.h"
#include "kit/core/Timer.h"
#include "kit/core/Utf16.h"
#include "kit/store/Files.h"
#include "protocol/Base64Helper.h"
#include "protocol/ComInfo.h"
#include "protocol/Hourglass.h"
#include "protocol/NetStatusManager.h"
#include "protocol/NetworkRobot.h"
#include "protocol/ProtocolBaseJason.h"
#include "protocol/StatProtocol.h"
#include "protocol/XmlText.h"

namespace {

constexpr int64_t kStatKivo = 123456;
std::atomic<bool> gAirPlayBuilt{false};

using Record = StatInfo::Record;

// The constructor has already set its own keys, so "cmd" comes after them and before the fields of
// the event.
Record withCmd(int32_t cmd) {
    auto record = std::make_shared<StatInfo>();
    record->setInt(cmd, "cmd");
    return record;
}

Record countRecord(int32_t cmd, int32_t count) {
    auto record = withCmd(cmd);
    record->setInt(count, "count");
    return record;
}

// "os", "version", "model", "jailBroken", "mcc", "mnc".
void putDevice(StatInfo& record, const StatInfo::Text& os, const StatInfo::Text& version, const StatInfo::Text& model) {
    // A nil os, version or model leaves its key out of the record.
    record.setObject(os, "os");
    record.setObject(version, "version");
    record.setObject(model, "model");
    record.setObject(std::to_string(ComInfo::getJailBroken() ? 1 : 0), "jailBroken");
    record.setObject(ComInfo::getMCC(), "mcc");
    record.setObject(ComInfo::getMNC(), "mnc");
}

// Without a song the id and type become 0, so a record can still be built and keeps its keys.
int64_t songIdOf(const std::shared_ptr<SongInfo>& song) { return song ? song->song_ID() : 0; }
int32_t songTypeOf(const std::shared_ptr<SongInfo>& song) { return song ? song->song_Type() : 0; }

std::string stackText(const std::vector<std::string>& lines, const std::string& buildVersion,
                      const std::string& internalVersion) {
    std::string joined;
    for (const auto& line : lines) joined += line + "\n";
    // The search resumes at the same position after each erase, so a run of any length shrinks to
    // one space: three spaces become two, then one, and only then does the search move on.
    for (size_t at = joined.find("  "); at != std::string::npos; at = joined.find("  ", at)) joined.erase(at, 1);
    if (joined.size() > StatInfo::kMaxStackBytes) {
        size_t cut = StatInfo::kMaxStackBytes;
        // Back to the start of the character the limit falls in.
        while (cut > 0 && (static_cast<unsigned char>(joined[cut]) & 0xC0) == 0x80) --cut;
        // joined[cut] is the first byte to go. If a three-byte character fills bytes 4094 to 4096,
        // the loop steps back from 4096 to its first byte at 4094, and 4,094 bytes remain.
        joined.resize(cut);
    }
    // The versions are added after the cut, so they are not trimmed themselves, and the whole text
    // can be longer than kMaxStackBytes. An empty version is written as 0.
    return "buildVersion:" + (buildVersion.empty() ? std::string("0") : buildVersion) +
           "\ninternalVersion:" + (internalVersion.empty() ? std::string("0") : internalVersion) + "\n" + joined;
}

std::mutex gSharedMutex;
std::shared_ptr<LirvoStat>& sharedSlot() {
    // Allocated once and not freed, so the collector is not destroyed among the statics at process
    // exit. Callers hold gSharedMutex while they use the slot.
    static auto* slot = new std::shared_ptr<LirvoStat>();
    return *slot;
}

}  // namespace

StatInfo::StatInfo() {
    if (auto uid = NetworkRobot::sharedNetworkRobot()->uid()) setObject(*uid, "uid");
    setLongLong(kStatKivo, "Kivo");
    setLongLong(static_cast<int64_t>(Hourglass::getCurrentTime()), "optime");
}

void StatInfo::setObject(const std::optional<std::string>& value, const std::string& key) {
    if (!value) return;
    // A linear search over a vector keeps the order in which keys were first set, which getInfo
    // writes out; a map would sort them.
    for (auto& [k, v] : values_)
        if (k == key) {
            v = *value;
            return;
        }
    values_.emplace_back(key, *value);
}

void StatInfo::setInt(int32_t value, const std::string& key) { setObject(std::to_string(value), key); }

void StatInfo::setLongLong(int64_t value, const std::string& key) { setObject(std::to_string(value), key); }

std::string StatInfo::getInfo() const {
    std::string line = "<item ";
    // Only values are escaped, so a new key must already be a valid attribute name. A record from
    // buildUpdateFavorStatWithTime(40) ends in cmd="3" time="40" />.
    for (const auto& [k, v] : values_) line += k + "=\"" + xmlEscape(v) + "\" ";
    return line + "/>\r\n";
}

std::optional<std::string> StatInfo::valueForKey(const std::string& key) const {
    for (const auto& [k, v] : values_)
        if (k == key) return v;
    return std::nullopt;
}

void StatInfo::resetForTesting() { gAirPlayBuilt = false; }

Record StatInfo::buildSongStopStatWithSong(const std::shared_ptr<SongInfo>& song, int32_t playType, int32_t list,
                                           const Text& subId, int32_t tag, int32_t time, int32_t err, const Text& from) {
    auto r = withCmd(1);
    r->setLongLong(songIdOf(song), "songid");
    r->setInt(songTypeOf(song), "songtype");
    r->setInt(playType, "playtype");
    r->setInt(list, "listtype");
    // Tag 21 sends "0" whatever subId holds. Otherwise a nil subId becomes an empty text, because
    // setObject would skip nil and the key would be missing.
    r->setObject(tag == 21 ? std::string("0") : subId.value_or(""), "subid");
    r->setInt(time, "time");
    r->setInt(0, "time2");
    r->setInt(err, "err");
    r->setInt(0, "url");
    r->setObject(from.value_or(""), "from");
    return r;
}

Record StatInfo::buildLoginOKStatWithAuto(int32_t isAuto, int32_t time) {
    auto r = withCmd(2);
    r->setInt(isAuto, "auto");
    r->setInt(time, "time");
    return r;
}

Record StatInfo::buildUpdateFavorStatWithTime(int32_t time) {
    auto r = withCmd(3);
    r->setInt(time, "time");
    return r;
}

Record StatInfo::buildScanIPodStatWithCount(int32_t count, int32_t time, int32_t isAuto) {
    auto r = countRecord(4, count);
    r->setInt(isAuto, "auto");
    r->setInt(time, "time");
    return r;
}

Record StatInfo::buildSearchStatWithKey(const Text& key) {
    auto r = withCmd(5);
    // Without a key the record is still built, just without "txt".
    if (key) r->setObject(Base64Helper::getEncordString(*key), "txt");
    return r;
}

Record StatInfo::buildDownloadSongStatWithSong(const std::shared_ptr<SongInfo>& song, int32_t time, int32_t err,
                                               int32_t net, int32_t urlIndex, int32_t quality, int32_t high,
                                               int32_t vip, const Text& from) {
    auto r = withCmd(6);
    r->setLongLong(songIdOf(song), "songid");
    r->setInt(songTypeOf(song), "songtype");
    r->setInt(time, "time");
    r->setInt(err, "err");
    r->setInt(net, "nettype");
    r->setInt(urlIndex, "url");
    r->setInt(quality, "quality");
    r->setInt(high, "high128");
    r->setInt(vip, "vip");
    r->setObject(from.value_or(""), "from");
    return r;
}

Record StatInfo::buildIPhoneInfoWithOS(const Text& os, const Text& version, const Text& model) {
    auto r = withCmd(7);
    putDevice(*r, os, version, model);
    return r;
}

Record StatInfo::buildAirPlayButtonShow() {
    // exchange sets the flag and answers its old value in one step, so of two threads calling
    // together only one gets a record. addStatInfo ignores the nil given to the other.
    if (gAirPlayBuilt.exchange(true)) return nullptr;
    auto r = withCmd(9);
    r->setInt(1, "show");
    return r;
}

Record StatInfo::buildDownloadInfoHigh(int32_t high, int32_t low) {
    auto r = withCmd(10);
    r->setInt(high, "high128");
    r->setInt(low, "low22");
    return r;
}

Record StatInfo::buildShareToWX() {
    auto r = withCmd(17);
    r->setInt(0, "songid");
    r->setInt(1, "count");
    return r;
}

Record StatInfo::buildComeFromWX() {
    auto r = withCmd(22);
    r->setInt(0, "from");
    r->setInt(1, "count");
    return r;
}

Record StatInfo::buildAPNStatics() { return countRecord(19, 1); }

Record StatInfo::buildServerCasePlayError(const std::shared_ptr<SongInfo>& song, const Text& playUrl,
                                          int32_t statusCode, const Text& serverIp) {
    auto r = withCmd(15);
    r->setLongLong(songIdOf(song), "songid");
    r->setInt(statusCode, "err");
    // The index is looked up on the song itself, so a missing song has to be caught here and gives
    // 0.
    r->setInt(song ? song->getURLIndex(playUrl) : 0, "url");
    r->setObject(serverIp.value_or(""), "streamip");
    return r;
}

Record StatInfo::buildCrashInfoWithOS(const Text& os, const Text& version, const Text& model, const Text& time,
                                      const std::vector<std::string>& crashInfo, const std::string& buildVersion,
                                      const std::string& internalVersion) {
    auto r = withCmd(11);
    putDevice(*r, os, version, model);
    // This is the caller's own text, left out when nil; the constructor's "optime" tells when the
    // record was built.
    r->setObject(time, "time");
    r->setObject(Base64Helper::getEncordString(stackText(crashInfo, buildVersion, internalVersion)), "stack");
    return r;
}

Record StatInfo::buildVoiceInput(int32_t count, int32_t selectSeq) {
    auto r = countRecord(14, count);
    r->setInt(selectSeq, "selectseq");
    return r;
}

Record StatInfo::buildPersistent(int32_t count, int32_t errorCount) {
    auto r = countRecord(13, count);
    r->setInt(errorCount, "errcount");
    return r;
}

Record StatInfo::buildLostCache(int32_t err, int32_t upgrade, int32_t jailBroken, const Text& osVersion,
                                const Text& model, const Text& musicVersion) {
    auto r = withCmd(18);
    r->setInt(err, "err");
    r->setInt(upgrade, "upgrade");
    r->setInt(jailBroken, "jailBroken");
    // These three keys are left out when their value is nil, while the numbers above are written
    // in any case.
    r->setObject(osVersion, "os");
    r->setObject(model, "model");
    r->setObject(musicVersion, "musciVersion");
    return r;
}

Record StatInfo::buildChoiceSongStat(int64_t songId, int32_t from) {
    auto r = withCmd(21);
    r->setLongLong(songId, "songid");
    r->setInt(from, "from");
    return r;
}

Record StatInfo::buildOfflineListenStatCount(int32_t count, int32_t offline) {
    auto r = countRecord(20, count);
    r->setInt(offline, "reserve1");
    return r;
}

Record StatInfo::buildRateAlertStat(int32_t count) { return countRecord(22, count); }

// Clicks go out as "reserve1", the key that buildOfflineListenStatCount uses for its offline
// value, so the key has a meaning only together with "cmd".
Record StatInfo::buildBannerStatWithTargetId(int32_t targetId, int32_t exposedCount, int32_t clickCount) {
    auto r = withCmd(23);
    r->setInt(targetId, "targetid");
    r->setInt(exposedCount, "count");
    r->setInt(clickCount, "reserve1");
    return r;
}

Record StatInfo::buildStreamMediaServerSelect(int32_t url) {
    auto r = withCmd(24);
    r->setInt(url, "url");
    return r;
}

Record StatInfo::buildAddToMyFavorite(int32_t type, const Text& from) {
    auto r = withCmd(25);
    r->setInt(type, "type");
    r->setObject(from.value_or(""), "from");
    return r;
}

Record StatInfo::buildHighQualityLimitByType(int32_t type) {
    auto r = withCmd(27);
    r->setInt(type, "type");
    return r;
}

// Carries the fields of buildDownloadSongStatWithSong except "time", "url" and "from".
Record StatInfo::buildAutoSaveSongStatWithSong(const std::shared_ptr<SongInfo>& song, int32_t err, int32_t net,
                                               int32_t quality, int32_t high, int32_t vip) {
    auto r = withCmd(28);
    r->setLongLong(songIdOf(song), "songid");
    r->setInt(songTypeOf(song), "songtype");
    r->setInt(err, "err");
    r->setInt(net, "nettype");
    r->setInt(quality, "quality");
    r->setInt(high, "high128");
    r->setInt(vip, "vip");
    return r;
}

Record StatInfo::buildSearchResultClickWithType(int32_t type) {
    auto r = withCmd(29);
    r->setInt(type, "type");
    return r;
}

Record StatInfo::buildMoreNoticeClickWithType(int32_t type, int32_t noticeId) {
    // The type is part of the command: 0 gives 32 and 1 gives 33. Type 2 would give 34, the
    // command of buildAllSongsNum, so callers must keep to 0 and 1.
    auto r = withCmd(32 + type);
    r->setInt(noticeId, "noticeid");
    return r;
}

// Built with a count of 0. Calling setInt with "count" on the returned record replaces the 0 and
// keeps the key's place; the count builders below work the same way.
Record StatInfo::buildAllSongsNum() { return countRecord(34, 0); }
Record StatInfo::buildDownloadSongsCount() { return countRecord(35, 0); }
Record StatInfo::buildIpodSongsCount() { return countRecord(36, 0); }
Record StatInfo::buildCollectedSongsCount() { return countRecord(37, 0); }
Record StatInfo::buildCollectedSongsOffLineCount() { return countRecord(38, 0); }
Record StatInfo::buildCollectedFoldersCount() { return countRecord(39, 0); }
Record StatInfo::buildCollectedFoldersOffLineCount() { return countRecord(40, 0); }

Record StatInfo::buildAppShareTo(int32_t target) {
    // Target 0 gives command 41 and 1 gives 42. The check keeps other targets off neighbouring
    // commands such as 43, which buildThemeClick uses.
    if (target != 0 && target != 1) return nullptr;
    return countRecord(41 + target, 1);
}

Record StatInfo::buildThemeClick(int32_t themeId) {
    auto r = withCmd(43);
    r->setInt(themeId, "themeid");
    return r;
}

Record StatInfo::buildMoreClick() { return countRecord(44, 1); }
// Index 0 to 3 gives commands 45 to 48. The index is not checked, and 4 would give 49, the command
// of buildLocalSongsCount.
Record StatInfo::buildAppRecommondClick(int32_t index) { return countRecord(45 + index, 1); }
Record StatInfo::buildLocalSongsCount() { return countRecord(49, 0); }
Record StatInfo::buildDownloadedHighQualitySongsCount() { return countRecord(50, 0); }
Record StatInfo::buildAutoSavedHighQualitySongsCount() { return countRecord(51, 0); }

// The collector.

std::shared_ptr<LirvoStat> LirvoStat::sharedLirvoStat() {
    std::lock_guard lock(gSharedMutex);
    auto& slot = sharedSlot();
    if (!slot) {
        slot = std::shared_ptr<LirvoStat>(new LirvoStat());
        // Not done in the constructor, because weak_from_this is empty until a shared_ptr owns the
        // object, and the timer would then find no collector to call.
        slot->startTimer();
    }
    return slot;
}

void LirvoStat::resetForTesting() {
    std::shared_ptr<LirvoStat> old;
    {
        std::lock_guard lock(gSharedMutex);
        // The collector is taken out under the lock but destroyed after it is released. Its
        // destructor cancels protocol work, and a call from there to sharedLirvoStat would
        // otherwise deadlock.
        old.swap(sharedSlot());
    }
    old.reset();
}

void LirvoStat::startTimer() {
    // The collector owns this repeating timer, so a strong capture could keep it alive for good
    // and its destructor would not run to stop the timer.
    std::weak_ptr<LirvoStat> weak = weak_from_this();
    uploadTimer_ = kit::Timer::schedule(kUploadInterval, true, [weak](kit::Timer&) {
        if (auto self = weak.lock()) self->uploadData();
    });
}

LirvoStat::~LirvoStat() {
    if (uploadTimer_) uploadTimer_->invalidate();
    // Work still in flight is cancelled, as its host is going away. The casts give the list one
    // element type for the two protocol classes.
    for (ProtocolBase* p : {static_cast<ProtocolBase*>(protocol_.get()),
                            static_cast<ProtocolBase*>(crashReoprterProtocol_.get()),
                            static_cast<ProtocolBase*>(appRecDataReportProtocol_.get())})
        if (p) p->cancelWork();
}

std::string LirvoStat::currentFile() const { return FileHelper::getFullFilePath(kFileName); }

void LirvoStat::addStatInfo(const std::shared_ptr<StatInfo>& record) {
    if (!record) return;
    const std::string line = record->getInfo();
    // The line holds the user id: its length only.
    kit::log::debug("stat:\n(%zu bytes)", line.size());
    const std::string path = currentFile();
    // The size is tested before the append, so the file can pass the limit by one line: at 204,799
    // bytes a line of 300 still goes in, making 205,099, and the next record starts a new file.
    // The records in the old file are deleted, not kept elsewhere.
    if (FileHelper::getFileSizeWithPath(path) >= static_cast<long>(kFileLimit)) {
        FileHelper::deleteFileWithPath(path);
        // The upload in flight read the file that is gone: its success drops nothing now.
        sentBytes_ = 0;
    }
    if (!FileHelper::fileIsExistWithPath(path)) {
        FileHelper::createFileWithPath(path);
        // The attribute belongs to the file and not to its path, so each newly created file needs
        // it again.
        FileHelper::addSkipBackupAttributeToItemAtPath(path);
    }
    if (!kit::Files::append(path, line)) kit::log::warn("stat: the record file cannot be written");
}

void LirvoStat::uploadData() {
    auto text = kit::Files::readFile(currentFile());
    if (!text || text->empty()) return;
    if (!NetStatusManager::sharedNetStatusManager().IsEnableInternet()) {
        kit::log::info("未检测到有效网络...");
        return;
    }
    // A filled slot means an upload is running. A second one would send the same records twice and
    // overwrite sentBytes_, which the first still needs.
    if (protocol_) return;
    protocol_ = std::make_shared<StatProtocol>();
    protocol_->setStats(*text);
    protocol_->setHost(std::static_pointer_cast<ProtocolHostDelegate>(shared_from_this()));
    // Noted before the work starts, so the callback finds the length of what was sent.
    sentBytes_ = text->size();
    protocol_->startWork();
}

void LirvoStat::uploadCrashInfo(const std::shared_ptr<StatInfo>& record) {
    // Nothing is queued: a record handed over while another is being sent is ignored, and it is
    // not added to the file either.
    if (!record || crashReoprterProtocol_) return;
    crashReoprterProtocol_ = std::make_shared<StatProtocol>();
    crashReoprterProtocol_->setStats(record->getInfo());
    crashReoprterProtocol_->setHost(std::static_pointer_cast<ProtocolHostDelegate>(shared_from_this()));
    crashReoprterProtocol_->startWork();
}

void LirvoStat::uploadAppRecData(int32_t channel) {
    // As with crash records, a call during a running report is ignored, even for a different
    // channel.
    if (appRecDataReportProtocol_) return;
    appRecDataReportProtocol_ = std::make_shared<AppRecDataReportProtocol>();
    appRecDataReportProtocol_->setRecChid(channel);
    appRecDataReportProtocol_->setHost(std::static_pointer_cast<ProtocolHostDelegate>(shared_from_this()));
    appRecDataReportProtocol_->startWork();
}

void LirvoStat::hostCallBackWithWorkProtocol(ProtocolBase& protocol, int32_t result) {
    // Holds the collector until the callback ends, even if letting go of the protocol object drops
    // another reference to it.
    auto self = shared_from_this();
    if (&protocol == protocol_.get()) {
        // A bad reply counts as delivered too. After other results the file stays as it is, and
        // the next timer run sends it again with whatever was added since.
        if (result == ProtocolBase::kResultOK || result == ProtocolBase::kResultBadReply) {
            // The server answered: what was sent goes, records added meanwhile stay.
            const std::string path = currentFile();
            std::string rest = kit::Files::readFile(path).value_or(std::string());
            // With 1,000 bytes sent and 200 appended meanwhile, the file holds 1,200 and the last
            // 200 remain. If addStatInfo replaced the file, sentBytes_ is 0 and nothing is cut.
            // The minimum covers a file shorter than what was sent.
            rest.erase(0, std::min<uint64_t>(sentBytes_, rest.size()));
            if (rest.empty())
                FileHelper::deleteFileWithPath(path);
            else if (kit::Files::writeAtomically(path, rest))
                FileHelper::addSkipBackupAttributeToItemAtPath(path);
        }
        sentBytes_ = 0;
        // Moving the pointer out frees the slot for the next upload, while done keeps the object
        // alive for the setHost call.
        auto done = std::move(protocol_);
        done->setHost({});
    } else if (&protocol == crashReoprterProtocol_.get()) {
        // The result is not looked at: a crash record that failed to upload is not tried again.
        auto done = std::move(crashReoprterProtocol_);
        done->setHost({});
    } else if (&protocol == appRecDataReportProtocol_.get()) {
        auto done = std::move(appRecDataReportProtocol_);
        done->setHost({});
    }
}

// Like the method below, this only logs; the upload slots are released in
// hostCallBackWithWorkProtocol.
void LirvoStat::connectionDidFailWithError() const { kit::log::info("测速上报发生错误!"); }

void LirvoStat::connectionDidFinishLoading() const { kit::log::info("测速上报完成!"); }
