#pragma once
// The voice-search engine: for one voice input it records the microphone, feeds the speech
// front end, which finds where speech begins and ends and codes it, wraps the coded speech into
// start, data and end packets, sends them one queue entry at a time over one connection, parses
// the recognised text and reports events, wave data and results to one listener. Every
// interaction is written to the voice interaction log.
//
// Threads: the caller (the dialog, main thread) calls start, stopAndRecognize, stopAndCancel and
// destroy; the recorder's thread runs the audio path, the front end and its callbacks and queue
// passes; replies and transport errors come on the main run loop under "lockAudio". The send
// queue, the coded-speech buffer and the transport are guarded by "lockMFEList"; the state
// values are atomics; the recorder pointer has a small lock of its own. Nothing that can wait
// for "lockR" is called holding "lockMFEList". The listener is called on any of these threads
// and must hand what it needs to the main thread itself. A transport closed off the main thread
// is closed on the main loop, so the recorder's thread never waits for "lockAudio".
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "PeltoAudio/Audio/AudioResult.h"
#include "PeltoAudio/Audio/FakeHttpHelper.h"
#include "PeltoAudio/Audio/PeltoRecorder.h"
#include "PeltoAudio/Audio/UserInfo.h"

class AudioStatusListener {
public:
    virtual ~AudioStatusListener() = default;
    virtual void onRecordEvent(int event) = 0;
    virtual void onWaveData(const std::vector<uint8_t>& wave, int power) = 0;
    // `results` is null when the input ended without one.
    virtual void onResult(const std::vector<AudioResultPtr>* results, bool final) = 0;
};

// Event and failure codes of onRecordEvent.
enum {
    kAudioEventRecordStart = 0,
    kAudioEventRecordStop = 1,
    kAudioEventSpeechStart = 2,
    kAudioEventSpeechEnd = 3,
    kAudioErrorUnknown = 260,
    kAudioErrorTooLoud = 261,
    kAudioErrorTooQuiet = 262,
    kAudioErrorNoSpeech = 263,
    kAudioErrorNoMatch = 264,
    kAudioErrorNetwork = 265,
    kAudioErrorNetworkUnknown = 266,
};

class AudioEngine : public PeltoRecorderListener,
                    public AudioResponseHandler,
                    public std::enable_shared_from_this<AudioEngine> {
public:
    static constexpr int kDefaultPort = 8080;
    static constexpr const char* kDefaultPage = "/peltoclient";

    static std::shared_ptr<AudioEngine> sharedAudioEngine();
    static std::shared_ptr<AudioEngine> getInstance(const std::shared_ptr<AudioStatusListener>& listener, const std::string& url,
                                                    const UserInfo* userInfo);
    static std::shared_ptr<AudioEngine> getInstance(const std::shared_ptr<AudioStatusListener>& listener, const std::string& url);
    static std::shared_ptr<AudioEngine> getInstance(const std::shared_ptr<AudioStatusListener>& listener);
    // The voice-recognition server's address: the voice host's name, port 8080, the default path.
    static std::string defaultServerAddress();

    ~AudioEngine() override;

    void destroy();
    void setListener(const std::shared_ptr<AudioStatusListener>& listener);
    void setEngineType(int type, int param);
    void setMultiSentence(bool multi) { _multiSentence = multi; }
    void setConnectTimeout(int milliseconds) { _timeout = milliseconds; }
    void setUserInfo(const UserInfo& info) { _uinfo = info; }
    void setServerWithURL(const std::string& url);

    bool start();
    void stopAndRecognize();
    void stopAndCancel();
    bool isRunning() const { return _isRunning.load(); }
    // How many times stopAndRecognize was called on this engine. For tests.
    int recognizeRequests() const { return recognizeRequests_.load(); }
    bool isBadState() const;
    uint32_t getTime() const;

    const std::string& server() const { return _server; }
    const std::string& page() const { return _page; }
    int port() const { return _port; }
    bool multiSentence() const { return _multiSentence; }
    int netState() const { return _netState.load(); }

    // PeltoRecorderListener (the recorder's thread).
    void onRecorderStart() override;
    void onRecorderStop() override;
    void onWaveData(const uint8_t* bytes, int packageNum) override;
    // The front end's callbacks (inside its processing passes).
    void onMFEMessage(int message, int wParam);
    void onMFEData(const uint8_t* data, int length);
    // AudioResponseHandler (the main run loop).
    void onResponse(int type, int errorCode, const std::vector<uint8_t>* data) override;

    // No shared engine. For tests.
    static void resetForTesting();

private:
    AudioEngine() = default;
    struct Entry {
        int key;  // 0 start, 1 data, 2 end
        std::vector<uint8_t> data;
    };

    void startMFE();
    void stopMFE();
    // Runs a front-end pass and, when the input ended inside it, stops the front end after.
    void processMFE();
    void addStart();
    void addEnd();
    void addMFEData(std::vector<uint8_t> data);
    bool flushMFEData();
    void updateMFEList();
    void onEndResponse(const std::vector<uint8_t>& data);
    void feedBackEvent(int event);
    void feedBackResult(const std::vector<AudioResultPtr>* results, bool final);
    void clearup();
    void cancelRequest();
    std::shared_ptr<PeltoRecorder> recorder();
    std::shared_ptr<AudioStatusListener> listener();

    std::atomic<int> _netState{0};
    std::atomic<int> _mfeState{0};
    std::atomic<bool> _isRunning{false};
    std::atomic<int> _sentenceIdx{0};
    std::atomic<int64_t> _sessionId{0};
    std::atomic<int> _blockId{0};
    std::vector<uint8_t> _mfeData;              // "lockMFEList"
    std::vector<Entry> _mfeDataList;             // "lockMFEList"
    std::unique_ptr<FakeHttpHelper> _fakeHttpHelper;  // "lockMFEList"
    std::atomic<bool> _multiSentence{false};
    std::mutex refsMutex_;
    std::weak_ptr<AudioStatusListener> _delegate;  // refsMutex_
    std::shared_ptr<PeltoRecorder> _recorder;      // refsMutex_
    std::atomic<double> _startTime{0};
    std::atomic<uint32_t> _recordStartTime{0}, _recordEndTime{0}, _voiceStartTime{0}, _voiceEndTime{0};
    std::string _server;
    std::string _page = kDefaultPage;
    int _port = kDefaultPort;
    int _timeout = 20000;
    UserInfo _uinfo;
    std::atomic<bool> stopMfeAfterPass_{false};
    std::atomic<int> recognizeRequests_{0};
};
