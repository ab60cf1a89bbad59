/*
 * Keeps one voice interaction in memory as a JSON tree and moves it to a text log when it closes.
 * A start call makes the root object, task calls append to its "tasklist", and session calls
 * append to the "sessionlist" of the newest task, so calls must come in that nesting order to have
 * an effect. Stopping turns the tree into one line of the log. Feedback later reads the last line
 * back, amends it and rewrites the file, and the upload sends the whole text. mutex_ guards the
 * tree.
 */
#include "PeltoAudio/Audio/AudioStat.h"

#include <algorithm>

#include "PeltoAudio/Audio/DataProvider.h"
#include "kit/core/Log.h"
#include "kit/store/Files.h"
#include "kit/store/Sandbox.h"

using nlohmann::json;

namespace {

// Upper size for the text that feedBack writes back, reached by dropping whole lines from the
// front.
constexpr size_t kMaxLogChars = 1048576;

bool isAscii(const std::string& text) {
    // The cast matters where char is signed: a byte such as 0xC3 would otherwise be negative and
    // pass the comparison.
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Compact, with everything outside ASCII escaped.
std::string asciiJson(const json& j) { return j.dump(-1, ' ', true, json::error_handler_t::replace); }

// Ok means the caller may write the log, even if no text came back. Unreadable means the file must
// be left as it is.
enum class LogText { Ok, Unreadable };

// The log's text: empty when there is none yet or when what was there is kept aside as damaged.
LogText readLog(const std::string& path, std::string& text) {
    text.clear();
    auto stored = kit::Files::readStoredFile(path, kit::Files::kDefaultReadLimit);
    switch (stored.status) {
    case kit::Files::ReadStatus::Missing:
        return LogText::Ok;
    case kit::Files::ReadStatus::Unreadable:
        return LogText::Unreadable;
    case kit::Files::ReadStatus::Ok:
        if (isAscii(stored.bytes)) {
            text = std::move(stored.bytes);
            return LogText::Ok;
        }
        // Text with bytes outside ASCII is handled like a damaged file.
        [[fallthrough]];
    default:
        // text is still empty here. If the copy cannot be kept, Unreadable stops the caller from
        // writing over the only one.
        return kit::Files::keepDamagedCopy(path) ? LogText::Ok : LogText::Unreadable;
    }
}

}  // namespace

AudioStat& AudioStat::getInstance() {
    // Created on first use and never deleted, so it stays usable while other static objects are
    // being destroyed.
    static AudioStat* instance = new AudioStat();
    return *instance;
}

void AudioStat::resetForTesting() {
    std::lock_guard lock(mutex_);
    interactionDict = nullptr;
}

std::string AudioStat::logFilePath() { return kit::Files::join(kit::Sandbox::documentsPath(), "audioLogFile.txt"); }

std::string AudioStat::logDirPath() {
    const std::string dir = kit::Files::join(kit::Sandbox::documentsPath(), "audioLog");
    kit::Files::createDirectories(dir);
    return dir;
}

void AudioStat::audioInteractionStartWithUserInfo(const UserInfo& info, const std::string& actionTime) {
    std::lock_guard lock(mutex_);
    // The -1 in "ismodified" stands until feedBack sets 0 or 1.
    interactionDict = json{{"kivo", info.kivo},         {"imei", info.imei},   {"devicetype", info.deviceType},
                           {"appid", info.appId},       {"ismodified", -1},    {"actiontime", actionTime}};
}

void AudioStat::audioInteractionStop() {
    std::lock_guard lock(mutex_);
    flushCurrentInteraction();
}

// Points into interactionDict, so the caller must hold mutex_ and must not keep the pointer past
// the next change to the tree. Null when there is no interaction or it has no task yet.
json* AudioStat::lastTask() {
    if (!interactionDict.is_object()) return nullptr;
    auto it = interactionDict.find("tasklist");
    if (it == interactionDict.end() || !it->is_array() || it->empty()) return nullptr;
    return &it->back();
}

json* AudioStat::lastSession() {
    json* task = lastTask();
    if (!task) return nullptr;
    auto it = task->find("sessionlist");
    if (it == task->end() || !it->is_array() || it->empty()) return nullptr;
    return &it->back();
}

void AudioStat::audioTaskStartWithType(int type) {
    std::lock_guard lock(mutex_);
    if (!interactionDict.is_object()) return;
    // On the first task operator[] creates "tasklist" as null, and push_back turns that null into
    // an array.
    interactionDict["tasklist"].push_back(json{{"tasktype", type}});
}

void AudioStat::audioTaskStopWithRecordDuration(uint32_t recordDuration, uint32_t recognizeDuration, int finishStatus) {
    std::lock_guard lock(mutex_);
    if (json* task = lastTask()) {
        (*task)["recordduration"] = recordDuration;
        (*task)["recognizeduration"] = recognizeDuration;
        (*task)["finishstatus"] = finishStatus;
    }
}

void AudioStat::audioSessionStart() {
    std::lock_guard lock(mutex_);
    // Both fields start at -1: audioSessionStopWithSessionId fills in the id, and feedBack the
    // index of the chosen result.
    if (json* task = lastTask()) (*task)["sessionlist"].push_back(json{{"sessionid", -1}, {"resultidx", -1}});
}

void AudioStat::audioSessionStopWithSessionId(int64_t sessionId) {
    std::lock_guard lock(mutex_);
    if (json* session = lastSession()) (*session)["sessionid"] = sessionId;
}

json AudioStat::interaction() {
    std::lock_guard lock(mutex_);
    return interactionDict;
}

json AudioStat::recentTask() {
    std::lock_guard lock(mutex_);
    json* task = lastTask();
    // The copy is made while the lock is held, so the caller can use it freely afterwards.
    return task ? *task : json();
}

json AudioStat::recentSession() {
    std::lock_guard lock(mutex_);
    json* session = lastSession();
    return session ? *session : json();
}

// The caller holds mutex_.
void AudioStat::flushCurrentInteraction() {
    if (!interactionDict.is_object()) return;
    const std::string line = asciiJson(interactionDict);
    // Closed before any file work, so a second stop adds no second line, whether or not the write
    // succeeds.
    interactionDict = nullptr;
    const std::string path = logFilePath();
    std::string text;
    if (readLog(path, text) == LogText::Unreadable) {
        // Writing now would replace every earlier interaction with this one.
        kit::log::error("audio log %s cannot be read; this interaction is not logged", path.c_str());
        return;
    }
    // The line break goes in front, so a new log begins with one. JSON escapes line breaks inside
    // strings, which makes a raw one a reliable separator for feedBack.
    text += "\n" + line;
    if (!kit::Files::writeAtomically(path, text)) kit::log::error("audio log %s cannot be written", path.c_str());
}

// Amends the newest logged interaction, so it belongs after audioInteractionStop. The amended
// interaction also becomes interactionDict, which lets lastTask find its newest task.
void AudioStat::feedBack(const FeedBack& feedback) {
    std::lock_guard lock(mutex_);
    const std::string path = logFilePath();
    auto stored = kit::Files::readStoredFile(path, kit::Files::kDefaultReadLimit);
    if (stored.status != kit::Files::ReadStatus::Ok || !isAscii(stored.bytes)) return;
    const std::string& text = stored.bytes;
    const size_t cut = text.rfind('\n');
    // For "\nA\nB" the cut is at 2: earlier is "\nA" and B is parsed. With a single line the cut
    // is 0 and earlier is empty.
    const std::string earlier = cut == std::string::npos ? std::string() : text.substr(0, cut);
    // With exceptions turned off, bad JSON gives a discarded value, which the object test below
    // rejects, leaving the file unchanged.
    json last = json::parse(cut == std::string::npos ? text : text.substr(cut + 1), nullptr, false);
    if (!last.is_object()) return;
    interactionDict = std::move(last);
    interactionDict["ismodified"] = feedback.isModified ? 1 : 0;
    if (json* task = lastTask()) {
        auto it = task->find("sessionlist");
        if (it != task->end() && it->is_array())
            for (const auto& select : feedback.selectMap)
                if (select.sentenceIdx >= 0 && select.sentenceIdx < static_cast<int>(it->size()))
                    (*it)[static_cast<size_t>(select.sentenceIdx)]["resultidx"] = select.resultIdx;
    }
    std::string out = earlier + "\n" + asciiJson(interactionDict);
    // Searching from 1 skips the leading break. With "\nA\nB" next is 2, and erasing two
    // characters leaves "\nB".
    while (out.size() > kMaxLogChars) {
        // The oldest line goes (the text starts with a line break before each line).
        const size_t next = out.find('\n', 1);
        // A single remaining line is kept, however long it is.
        if (next == std::string::npos) break;
        out.erase(0, next);
    }
    kit::Files::writeAtomically(path, out);
}

void AudioStat::log2server(const std::string& address, std::shared_ptr<AudioStatListener> listener) {
    std::string text;
    {
        std::lock_guard lock(mutex_);
        auto stored = kit::Files::readStoredFile(logFilePath(), kit::Files::kDefaultReadLimit);
        if (stored.status != kit::Files::ReadStatus::Ok || !isAscii(stored.bytes)) {
            // With no usable log the listener is answered at once, before any request is made.
            if (listener) listener->onResult(1);
            return;
        }
        text = std::move(stored.bytes);
    }
    // The 26 is the 4 length bytes, the 8 of "voicelog" and the 14 zero bytes, so the length
    // counts itself. A text of 300 bytes gives 326, sent lowest byte first as 46 01 00 00 in hex.
    const auto total = static_cast<uint32_t>(text.size() + 26);
    std::string body;
    for (int i = 0; i < 4; ++i) body += static_cast<char>((total >> (8 * i)) & 0xFF);
    body += "voicelog";
    body.append(14, '\0');
    body += text;
    PostPackage package;
    package.postBody = std::move(body);
    package.postMethod = "POST";
    package.postHead = {{"Charset", "UTF-8"},
                        {"Content-Type", "application/octet-stream"},
                        {"Connection", "close"},
                        {"Content-Length", std::to_string(total)}};
    DataProvider::sharedDataProvider().requestUrl(
        address,
        [listener](const std::string&) {
            // Deleted only after a success, so a failed upload leaves the log for another try.
            kit::Files::removeItem(AudioStat::logFilePath());
            if (listener) listener->onResult(0);
        },
        [listener](const DataError&) {
            if (listener) listener->onResult(1);
        },
        "audioLog", 0, package);
}
