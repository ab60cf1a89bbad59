/*
 * Moves one voice input along from three sides: the recorder pushes sound through the front end,
 * the front end's callbacks fill the send queue, and server replies release the next queue entry.
 * Callbacks act only while _isRunning is set, and clearup drops it first, so late ones fall
 * through. _netState runs 0 ready, 1 start sent, 2 session id known, 3 data sent, 4 data answered,
 * 5 end sent, 6 result parsed, 7 failed or cancelled. Packets leave only through updateMFEList, at
 * most one a call. Reported errors, cancelling and a final result all finish in clearup.
 */
#include "PeltoAudio/Audio/AudioEngine.h"

#include <iconv.h>

#include <algorithm>
#include <cassert>
#include <ctime>

#include <nlohmann/json.hpp>

#include "PeltoAudio/Audio/AudioPacket.h"
#include "PeltoAudio/Audio/AudioStat.h"
#include "PeltoAudio/Audio/SpeechFrontEnd.h"
#include "PeltoAudio/Audio/VoiceLocks.h"
#include "kit/core/Clock.h"
#include "kit/core/RunLoop.h"
#include "kit/core/Timer.h"
#include "protocol/ProtocolSettings.h"

namespace {

// Has to be recursive: addStart, addEnd and addMFEData hold it while updateMFEList takes it again,
// and onRecorderStop holds it across several of those calls.
std::recursive_mutex& listLock() { return voiceLock("lockMFEList"); }

// Not recursive, so nothing that may run a front-end callback can be called while holding it: the
// callbacks take it in currentEngine.
std::mutex gClassMutex;
std::shared_ptr<AudioEngine> gShared;  // gClassMutex

// True on a thread inside one of the front end's callbacks, where it must not be stopped.
thread_local int tInFrontEndCallback = 0;

// The shared engine without making one: a front-end callback after destroy reaches nothing.
std::shared_ptr<AudioEngine> currentEngine() {
    std::lock_guard lock(gClassMutex);
    // The returned copy is a strong reference, so the engine outlives the callback even if destroy
    // drops the shared one meanwhile.
    return gShared;
}

// Marks the current thread as inside a callback for as long as the object lives. clearup reads the
// count to choose between stopping the front end now and leaving that to processMFE.
struct CallbackScope {
    CallbackScope() { ++tInFrontEndCallback; }
    ~CallbackScope() { --tInFrontEndCallback; }
};

std::string fromGb18030(const uint8_t* bytes, size_t length) {
    iconv_t cd = ::iconv_open("UTF-8", "GB18030");
    if (cd == reinterpret_cast<iconv_t>(-1)) return {};
    // Four output bytes per input byte is more than the conversion to UTF-8 needs, so iconv does
    // not run out of room.
    std::string out(length * 4 + 8, '\0');
    char* in = const_cast<char*>(reinterpret_cast<const char*>(bytes));
    size_t inLeft = length, outLeft = out.size();
    char* o = out.data();
    const size_t rc = ::iconv(cd, &in, &inLeft, &o, &outLeft);
    ::iconv_close(cd);
    // Malformed or cut-off text gives an empty string, which onEndResponse then treats as a reply
    // without results.
    if (rc == static_cast<size_t>(-1)) return {};
    out.resize(out.size() - outLeft);
    return out;
}

std::string trimSpacesAndTabs(const std::string& s) {
    const size_t from = s.find_first_not_of(" \t");
    // Blank text ends here; past this point a character to keep exists, so find_last_not_of finds
    // one too.
    if (from == std::string::npos) return {};
    return s.substr(from, s.find_last_not_of(" \t") - from + 1);
}

std::string localActionTime() {
    const std::time_t now = static_cast<std::time_t>(kit::Clock::wallNow());
    std::tm tm{};
    ::localtime_r(&now, &tm);
    // Four digits of year and two each for month, day, hour, minute and second make 14 characters,
    // which fit with the terminator.
    char text[16];
    std::strftime(text, sizeof text, "%Y%m%d%H%M%S", &tm);
    return text;
}

}  // namespace

std::shared_ptr<AudioEngine> AudioEngine::sharedAudioEngine() {
    std::lock_guard lock(gClassMutex);
    if (!gShared) gShared.reset(new AudioEngine());
    return gShared;
}

// The engine is taken out under the lock but cleared after it is released, because stopping the
// front end can run callbacks that lock gClassMutex again.
void AudioEngine::resetForTesting() {
    std::shared_ptr<AudioEngine> old;
    {
        std::lock_guard lock(gClassMutex);
        old = std::move(gShared);
    }
    if (old) old->clearup();
}

std::string AudioEngine::defaultServerAddress() {
    std::string host = ProtocolSettings::host(ProtocolSettings::Host::Voice);
    // A port configured with the host is cut off, so "host:80" still becomes host with
    // kDefaultPort.
    if (const size_t colon = host.rfind(':'); colon != std::string::npos) host.resize(colon);
    return "http://" + host + ":" + std::to_string(kDefaultPort) + kDefaultPage;
}

std::shared_ptr<AudioEngine> AudioEngine::getInstance(const std::shared_ptr<AudioStatusListener>& listener,
                                                      const std::string& url, const UserInfo* userInfo) {
    auto engine = sharedAudioEngine();
    // The engine is shared, so an input still running for an earlier listener is ended before the
    // new listener and settings go in.
    engine->clearup();
    engine->setListener(listener);
    engine->setServerWithURL(url);
    engine->setConnectTimeout(20000);
    engine->setUserInfo(userInfo ? *userInfo : UserInfo());
    AudioStat::getInstance().audioInteractionStartWithUserInfo(engine->_uinfo, localActionTime());
    return engine;
}

std::shared_ptr<AudioEngine> AudioEngine::getInstance(const std::shared_ptr<AudioStatusListener>& listener,
                                                      const std::string& url) {
    return getInstance(listener, url, nullptr);
}

std::shared_ptr<AudioEngine> AudioEngine::getInstance(const std::shared_ptr<AudioStatusListener>& listener) {
    return getInstance(listener, defaultServerAddress(), nullptr);
}

AudioEngine::~AudioEngine() = default;

void AudioEngine::destroy() {
    {
        std::lock_guard lock(gClassMutex);
        // Only the engine that is still the shared one is dropped; a call on an older engine
        // leaves its successor in place.
        if (gShared.get() == this) gShared.reset();
    }
    AudioStat::getInstance().audioInteractionStop();
}

// The listener is held weakly, so its owner must keep it alive; once it is gone, events and
// results are silently skipped.
void AudioEngine::setListener(const std::shared_ptr<AudioStatusListener>& listener) {
    assert(listener && "an engine needs a listener");
    std::lock_guard lock(refsMutex_);
    _delegate = listener;
}

void AudioEngine::setEngineType(int type, int) {
    assert((type == 0 || type == 1) && "engine type 0 or 1");
    _multiSentence = type == 1;
}

// Splits an address into host, port and path, with or without a scheme. "host:9000/rec?x=1" gives
// host, 9000 and "/rec"; plain "host" gives kDefaultPort and kDefaultPage.
void AudioEngine::setServerWithURL(const std::string& url) {
    std::string rest = url;
    if (const size_t scheme = rest.find("://"); scheme != std::string::npos) rest = rest.substr(scheme + 3);
    const size_t slash = rest.find('/');
    std::string hostPort = rest.substr(0, slash);
    std::string path = slash == std::string::npos ? std::string() : rest.substr(slash);
    if (const size_t query = path.find_first_of("?#"); query != std::string::npos) path.resize(query);
    int port = 0;
    if (const size_t colon = hostPort.rfind(':'); colon != std::string::npos && hostPort.find(']') == std::string::npos) {
        port = std::atoi(hostPort.c_str() + colon + 1);
        hostPort.resize(colon);
    }
    _server = hostPort;
    // atoi gives 0 for a missing or non-numeric port, which selects the default.
    _port = port > 0 ? port : kDefaultPort;
    _page = path.empty() || path == "/" ? kDefaultPage : path;
}

// Tells whether the input can go no further: the connection failed or was cancelled, the front end
// reported no speech or too much noise, or a single-sentence input already has its result (state
// 6). With several sentences, state 6 only means that the next one may start.
bool AudioEngine::isBadState() const {
    const int net = _netState.load();
    return net == 7 || _mfeState.load() == 4 || (!_multiSentence && net == 6);
}

uint32_t AudioEngine::getTime() const {
    // Milliseconds since start, so 1.25 s gives 1250. Going through int64_t makes a value too
    // large for 32 bits wrap, where a direct conversion from double would be undefined.
    return static_cast<uint32_t>(static_cast<int64_t>((kit::Clock::now() - _startTime.load()) * 1000.0));
}

std::shared_ptr<PeltoRecorder> AudioEngine::recorder() {
    std::lock_guard lock(refsMutex_);
    return _recorder;
}

std::shared_ptr<AudioStatusListener> AudioEngine::listener() {
    std::lock_guard lock(refsMutex_);
    return _delegate.lock();
}

bool AudioEngine::start() {
    if (_isRunning) return false;
    AudioStat::getInstance().audioTaskStartWithType(_multiSentence ? 1 : 0);
    {
        std::lock_guard lock(listLock());
        _mfeDataList.clear();
        _mfeData.clear();
    }
    // What the front end reported for an earlier input must not steer this one.
    _mfeState = 0;
    _sentenceIdx = 0;
    // Set before the recorder starts, since onRecorderStart and onWaveData ignore anything that
    // arrives while it is false.
    _isRunning = true;
    _startTime = kit::Clock::now();
    auto rec = PeltoRecorder::defaultRecorderWithDelegate(shared_from_this());
    {
        std::lock_guard lock(refsMutex_);
        _recorder = rec;
    }
    if (!rec || !rec->start()) {
        _isRunning = false;
        if (rec) rec->stopInImmediate(true);
        {
            std::lock_guard lock(refsMutex_);
            _recorder.reset();
        }
        cancelRequest();
        return false;
    }
    startMFE();
    {
        std::lock_guard lock(listLock());
        _fakeHttpHelper = std::make_unique<FakeHttpHelper>(weak_from_this(), _server, _port, _timeout, _page);
    }
    // An earlier clearup left this at 7, and updateMFEList lets a start entry out only in state 0
    // or 6, so it must be reset before addStart.
    _netState = 0;
    addStart();
    return true;
}

void AudioEngine::stopAndRecognize() {
    ++recognizeRequests_;
    if (!_isRunning) return;
    auto rec = recorder();
    if (!rec || !rec->isRunning()) return;
    // A short tail, so the last words still reach the front end.
    std::weak_ptr<AudioEngine> weak = weak_from_this();
    kit::Timer::scheduleOn(kit::RunLoop::main(), 0.15, false, [weak, rec](kit::Timer&) {
        // The recorder is compared because the input may have ended and another begun within the
        // 0.15 s; the timer then does nothing. The weak pointer keeps the timer from prolonging
        // the engine's life.
        if (auto self = weak.lock(); self && self->recorder() == rec) rec->stopInImmediate(false);
    });
}

void AudioEngine::stopAndCancel() {
    if (!_isRunning) return;
    // Read before clearup, so the time spent stopping does not count as recording. Cancelling is
    // logged as 769 and the listener is not told.
    const uint32_t recordDuration = getTime() - _recordStartTime;
    clearup();
    AudioStat::getInstance().audioTaskStopWithRecordDuration(recordDuration, 0, 769);
}

// Sets the parameters for the mode before MFE_Init, then registers the callbacks and starts; each
// step runs only if the one before it succeeded.
void AudioEngine::startMFE() {
    if (_multiSentence) {
        MFE_SetParam(MFE_PARAM_NOISE_DETECTION, 1);
        MFE_SetParam(MFE_PARAM_MAX_SP_PAUSE, 8);
        MFE_SetParam(MFE_PARAM_SLEEP_TIMEOUT, 60);
        MFE_SetParam(MFE_PARAM_NEXT_SENTENCE_WAIT, 120);
    } else {
        MFE_SetParam(MFE_PARAM_NOISE_DETECTION, 0);
        MFE_SetParam(MFE_PARAM_MAX_SP_PAUSE, 30);
        MFE_SetParam(MFE_PARAM_SLEEP_TIMEOUT, 60);
    }
    if (MFE_Init() != MFE_OK) return;
    // The callbacks find the engine through the shared instance, as it may be replaced.
    const int rc = MFE_SetCallbacks(
        [](int message, int p1, int) {
            CallbackScope scope;
            if (auto e = currentEngine()) e->onMFEMessage(message, p1);
        },
        [](const uint8_t* data, int length) {
            CallbackScope scope;
            if (auto e = currentEngine()) e->onMFEData(data, length);
        });
    if (rc != MFE_OK) return;
    MFE_Start();
}

void AudioEngine::stopMFE() {
    if (MFE_GetState() != MFE_STATE_RUNNING) return;
    // The empty put and the extra pass come while the callbacks are still registered, so what the
    // front end still holds can reach onMFEData and onMFEMessage. In onRecorderStop that speech is
    // queued; after clearup it is dropped, as _isRunning is already false.
    MFE_PutData(nullptr, 0);
    MFE_Process();
    // A clearup inside the pass above sets this flag. Left set, it would make the first processMFE
    // of the next input stop the front end at once.
    stopMfeAfterPass_ = false;  // stopped right here
    if (MFE_Stop() != MFE_OK) return;
    if (MFE_ClearCallbacks() != MFE_OK) return;
    MFE_Release();
}

void AudioEngine::processMFE() {
    MFE_Process();
    if (stopMfeAfterPass_.exchange(false)) stopMFE();
}

void AudioEngine::onRecorderStart() { feedBackEvent(kAudioEventRecordStart); }

// packageNum is a length in bytes. The sound goes to the front end in slices of at most 1024, so
// 2500 bytes are put as 1024, 1024 and 452, with a pass after each while the front end runs.
void AudioEngine::onWaveData(const uint8_t* bytes, int packageNum) {
    if (!_isRunning || packageNum <= 0) return;
    auto rec = recorder();
    if (auto l = listener()) l->onWaveData(std::vector<uint8_t>(bytes, bytes + packageNum), rec ? rec->power() : 0);
    for (int at = 0; at < packageNum; at += 1024) {
        MFE_PutData(bytes + at, std::min(1024, packageNum - at));
        if (MFE_GetState() == MFE_STATE_RUNNING) processMFE();
    }
}

void AudioEngine::onMFEData(const uint8_t* data, int length) {
    if (!_isRunning) return;
    std::vector<uint8_t> full;
    {
        std::lock_guard lock(listLock());
        _mfeData.insert(_mfeData.end(), data, data + length);
        // Coded speech is collected until it exceeds 2048 bytes and then leaves as one data entry;
        // exactly 2048 bytes still wait. flushMFEData sends a smaller rest.
        if (_mfeData.size() < 2049) return;
        full.swap(_mfeData);
    }
    addMFEData(std::move(full));
}

void AudioEngine::onMFEMessage(int message, int wParam) {
    if (!_isRunning) return;
    switch (message) {
    case MFE_MSG_NO_SPEECH:
        // Once speech has begun, a no-speech message does not end the input.
        if (_mfeState == 1) return;
        // Reported before clearup, because feedBackEvent does nothing once _isRunning is false.
        feedBackEvent(kAudioErrorNoSpeech);
        clearup();
        _mfeState = 4;
        return;
    case MFE_MSG_SPEECH_START:
        _mfeState = 1;
        feedBackEvent(kAudioEventSpeechStart);
        if (_multiSentence) {
            // start already queued the first sentence's start entry, so only from the second
            // sentence on is the running session ended and a new one queued: start, data, end,
            // start, data and so on.
            if (_sentenceIdx >= 1) {
                addEnd();
                addStart();
            }
            ++_sentenceIdx;
        }
        return;
    case MFE_MSG_SPEECH_END:
        // The rest of the sentence is queued first, so that it stands before the end entry added
        // by the next speech start or by onRecorderStop.
        flushMFEData();
        if (!_multiSentence || wParam == 0)
            if (auto rec = recorder()) rec->stopInImmediate(false);
        if (_mfeState == 1) {
            feedBackEvent(kAudioEventSpeechEnd);
            _mfeState = 2;
        }
        return;
    case MFE_MSG_TOO_LOUD:
        feedBackEvent(kAudioErrorTooLoud);
        clearup();
        _mfeState = 4;
        return;
    default:
        return;
    }
}

void AudioEngine::addStart() {
    std::lock_guard lock(listLock());
    _mfeDataList.push_back({0, {}});
    updateMFEList();
}

void AudioEngine::addEnd() {
    std::lock_guard lock(listLock());
    _mfeDataList.push_back({2, {}});
    updateMFEList();
}

void AudioEngine::addMFEData(std::vector<uint8_t> data) {
    std::lock_guard lock(listLock());
    _mfeDataList.push_back({1, std::move(data)});
    updateMFEList();
}

// Queues whatever coded speech is left, however short. The result tells onRecorderStop whether
// there was any, which decides between closing a session and giving it up.
bool AudioEngine::flushMFEData() {
    std::vector<uint8_t> rest;
    {
        std::lock_guard lock(listLock());
        if (_mfeData.empty()) return false;
        rest.swap(_mfeData);
    }
    addMFEData(std::move(rest));
    return true;
}

// Sends the head of the queue if the session allows it, and otherwise leaves it for a later call.
// Replies call this again, which is how waiting entries get out.
void AudioEngine::updateMFEList() {
    std::lock_guard lock(listLock());
    if (_mfeDataList.empty() || !_fakeHttpHelper) return;
    Entry& head = _mfeDataList.front();
    std::vector<uint8_t> packet;
    if (head.key == 0) {
        const int net = _netState;
        // A new session waits until the previous one has its result, so sentences never overlap on
        // the connection.
        if (net != 0 && net != 6) return;
        AudioStat::getInstance().audioSessionStart();
        _blockId = 0;
        // Zero holds back data and end entries until the reply to this start packet brings the new
        // id; otherwise they would go out under the old session.
        _sessionId = 0;
        packet = audioDataWithType(voicepacket::Start, 0, 0, {});
        _netState = 1;
    } else if (head.key == 1) {
        if (_sessionId <= 0) return;
        // Counting up first numbers the data packets from 1. After three of them the end packet
        // carries 3, the number of the last block.
        packet = audioDataWithType(voicepacket::Data, _sessionId, ++_blockId, head.data);
        _netState = 3;
    } else {
        if (_sessionId <= 0) return;
        packet = audioDataWithType(voicepacket::End, _sessionId, _blockId, {});
        _netState = 5;
    }
    // Erasing invalidates head, so the packet, with its own copy of the bytes, has to be complete
    // by now.
    _mfeDataList.erase(_mfeDataList.begin());
    _fakeHttpHelper->sendData(packet);
}

void AudioEngine::onRecorderStop() {
    if (!_isRunning) return;
    feedBackEvent(kAudioEventRecordStop);
    std::shared_ptr<PeltoRecorder> released;  // goes when this call returns
    {
        std::lock_guard lock(refsMutex_);
        // Cleared before the front end is flushed and the end is queued: onEndResponse takes a
        // missing recorder as the sign that the next result is the last.
        released = std::move(_recorder);
    }
    stopMFE();
    if (!_isRunning) return;  // the front end's last messages ended the input
    bool endWithoutResult = false;
    {
        // Held over the whole decision, so a reply on the main thread cannot send an entry between
        // the look at the queue and the change to it.
        std::lock_guard lock(listLock());
        if (!_mfeDataList.empty()) {
            switch (_mfeDataList.back().key) {
            case 0:
                // The last session has not been started on the wire. With speech left over it gets
                // its data and end; without any, its start entry is withdrawn.
                if (flushMFEData())
                    addEnd();
                else
                    _mfeDataList.pop_back();
                break;
            case 1:
                flushMFEData();
                addEnd();
                break;
            default:
                break;
            }
        } else {
            // An empty queue means everything so far was sent, so the network state tells what is
            // missing. In 0 or 7 no session is open, in 1 or 2 one is open without data, in 3 or 4
            // it has data and needs its end, and in 5 or 6 the end has already gone.
            switch (_netState.load()) {
            case 0:
            case 7:
                endWithoutResult = true;
                break;
            case 1:
            case 2:
                if (flushMFEData())
                    addEnd();
                else
                    endWithoutResult = true;
                break;
            case 3:
            case 4:
                flushMFEData();
                addEnd();
                break;
            default:
                break;
            }
        }
    }
    // Done after the lock is released, since the listener must not be called while holding it. The
    // null result tells the listener that nothing was recognised.
    if (endWithoutResult) {
        cancelRequest();
        feedBackResult(nullptr, true);
        // A final report ends the input, with or without a result.
        clearup();
        return;
    }
    updateMFEList();
}

// Types 0, 1 and 2 answer the start, data and end packets. Any error code ends the input with a
// network error.
void AudioEngine::onResponse(int type, int errorCode, const std::vector<uint8_t>* data) {
    if (!_isRunning) return;
    if (errorCode != 0) {
        _netState = 7;
        feedBackEvent(kAudioErrorNetwork);
        clearup();
        return;
    }
    if (type == 0) {
        if (!data || data->size() < voicepacket::kHeaderBytes) {
            _netState = 7;
            feedBackEvent(kAudioErrorNetwork);
            clearup();
            return;
        }
        _sessionId = voicepacket::sessionIdOf(data->data());
        _netState = 2;
        AudioStat::getInstance().audioSessionStopWithSessionId(_sessionId);
    } else if (type == 1) {
        int expected = 3;
        // Moves 3 to 4 only. If the end packet has already gone out, a late data reply must not
        // turn 5 back into 4.
        _netState.compare_exchange_strong(expected, 4);
    } else if (type == 2) {
        onEndResponse(data ? *data : std::vector<uint8_t>{});
        if (!_isRunning) return;
    }
    updateMFEList();
}

void AudioEngine::onEndResponse(const std::vector<uint8_t>& data) {
    std::vector<AudioResultPtr> results;
    if (data.size() > voicepacket::kHeaderBytes) {
        const std::string text = trimSpacesAndTabs(
            fromGb18030(data.data() + voicepacket::kHeaderBytes, data.size() - voicepacket::kHeaderBytes));
        // With exceptions switched off, bad JSON gives a discarded value, which is no object and
        // so falls through to the no-match case.
        const auto j = nlohmann::json::parse(text, nullptr, false);
        if (j.is_object()) {
            const auto n = j.find("n"), r = j.find("r");
            long count = 0;
            if (n != j.end() && n->is_number()) count = n->get<long>();
            else if (n != j.end() && n->is_string()) count = std::atol(n->get<std::string>().c_str());
            // The list counts only if its length equals "n", which may be a number or a numeric
            // string: n = "2" with two entries passes, with three it is treated as no match.
            if (count > 0 && r != j.end() && r->is_array() && static_cast<long>(r->size()) == count) {
                for (const auto& e : *r) {
                    auto result = std::make_shared<AudioResult>();
                    if (e.is_object()) {
                        if (auto t = e.find("t"); t != e.end() && t->is_string()) result->setResString(t->get<std::string>());
                        if (auto c = e.find("c"); c != e.end()) {
                            if (c->is_number()) result->setConfidence(c->get<int32_t>());
                            else if (c->is_string()) result->setConfidence(std::atoi(c->get<std::string>().c_str()));
                        }
                    }
                    // An entry without usable fields is still added, so the results keep the count
                    // and order of the reply.
                    results.push_back(std::move(result));
                }
            }
        }
    }
    if (results.empty()) {
        _netState = 7;
        feedBackEvent(kAudioErrorNoMatch);
        clearup();
        return;
    }
    _netState = 6;
    bool more;
    {
        std::lock_guard lock(listLock());
        // Entries still queued belong to a later sentence, so this result cannot be the final one;
        // onResponse then sends the next start.
        more = !_mfeDataList.empty();
    }
    if (more) {
        feedBackResult(&results, false);
        return;
    }
    const bool final = !recorder();
    feedBackResult(&results, final);
    if (final) clearup();
}

void AudioEngine::feedBackEvent(int event) {
    if (!_isRunning) return;
    const uint32_t now = getTime();
    switch (event) {
    case kAudioEventRecordStart: _recordStartTime = now; break;
    case kAudioEventRecordStop: _recordEndTime = now; break;
    case kAudioEventSpeechStart: _voiceStartTime = now; break;
    case kAudioEventSpeechEnd: _voiceEndTime = now; break;
    default:
        // Failure codes 260 to 266 also close the task in the log; the four ordinary events only
        // note their time.
        if (event >= 260 && event <= 266)
            AudioStat::getInstance().audioTaskStopWithRecordDuration(now - _recordStartTime, now - _voiceEndTime, event);
        break;
    }
    if (auto l = listener()) l->onRecordEvent(event);
}

void AudioEngine::feedBackResult(const std::vector<AudioResultPtr>* results, bool final) {
    if (!_isRunning) return;
    if (final) {
        const uint32_t now = getTime();
        // Recording time stops at the recorder's end: started at 100, stopped at 2600 and reported
        // at 3400 gives 2500, not 3300. A normal finish is logged as 768.
        AudioStat::getInstance().audioTaskStopWithRecordDuration(std::min(now, _recordEndTime.load()) - _recordStartTime,
                                                                 now - _voiceEndTime, 768);
    }
    if (auto l = listener()) l->onResult(results, final);
}

void AudioEngine::clearup() {
    // Cleared before anything is stopped, so callbacks set off by the steps below return at once
    // and cannot queue data or report events.
    _isRunning = false;
    std::shared_ptr<PeltoRecorder> rec;
    {
        std::lock_guard lock(refsMutex_);
        // Copied out so that the recorder is stopped without refsMutex_ held; that mutex is not
        // recursive and onRecorderStop takes it.
        rec = _recorder;
    }
    if (rec) rec->stopInImmediate(true);
    if (tInFrontEndCallback > 0)
        stopMfeAfterPass_ = true;  // the pass under way must return first
    else
        stopMFE();
    {
        std::lock_guard lock(listLock());
        _mfeData.clear();
    }
    cancelRequest();
    std::lock_guard lock(listLock());
    _mfeDataList.clear();
}

void AudioEngine::cancelRequest() {
    _netState = 7;
    std::unique_ptr<FakeHttpHelper> helper;
    {
        std::lock_guard lock(listLock());
        // Taken out under the lock and closed outside it. With the pointer empty, updateMFEList
        // sends nothing more, and a second cancelRequest finds nothing to close.
        helper = std::move(_fakeHttpHelper);
        _mfeDataList.clear();
    }
    if (!helper) return;
    if (kit::RunLoop::isMainThread()) {
        helper->close();
        return;
    }
    // Closing takes "lockAudio", which the main thread may hold while it waits for "lockR" or
    // the front end's lock. The posted task holds the only reference, so the transport is also
    // destroyed (its destructor closes again) on the main thread: a copy kept here until after
    // the post was the last one whenever the main loop ran the task first, and the destructor
    // then took "lockAudio" on this thread, inside the front end's pass.
    kit::RunLoop::main().post([closing = std::shared_ptr<FakeHttpHelper>(std::move(helper))] { closing->close(); });
}
