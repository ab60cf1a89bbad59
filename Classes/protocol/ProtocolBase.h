#pragma once
// The protocol-object layer: each request is an object that names its address, builds an XML
// body with libxml2, sends it through one LirvoNetBase exchange, inflates and parses the reply
// and reports one result to its host. Main thread, except the parse of an object whose
// parseDataAsynchronized is set: that runs on a worker, and its onParseXmlData must not touch
// main-thread state; the result is handed back to the main thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "protocol/LirvoNetBase.h"

// libxml2's node and document (xmlNode, xmlDoc), declared here so that this header does not
// bring libxml2's names into every file that reaches a protocol object.
struct _xmlNode;
struct _xmlDoc;

class ProtocolBase;

class ProtocolHostDelegate {
public:
    virtual ~ProtocolHostDelegate() = default;
    virtual void hostCallBackWithWorkProtocol(ProtocolBase& protocol, int32_t result) = 0;
};

class ProtocolBase : public LirvoNetBaseDelegate, public std::enable_shared_from_this<ProtocolBase> {
public:
    // Results reported to the host (texts: ComHelper::getDefaultWorkResultDescription).
    enum Result : int32_t {
        kResultOK = 0,
        kResultBadReply = 1,
        kResultNoNetwork = 2,
        kResultHttpFailed = 3,
        kResultNoRequest = 4,
        kResultForbidden = 6,
        kResultOther = 7,
    };
    static constexpr double kForbiddenDelay = 0.5;
    static constexpr double kLocalFileDelay = 0.5;

    ProtocolBase();
    ~ProtocolBase() override;

    virtual void startWork();
    virtual std::optional<std::string> getUrl() { return std::nullopt; }
    virtual std::optional<std::string> getProcessedUrl() { return getUrl(); }
    // createPostData:SIDStr:
    virtual std::string createPostData(const std::string& uid, const std::string& sid);
    virtual void onAddDataInRoot(_xmlNode* root);
    virtual void onParseXmlData(_xmlDoc* /*doc*/) {}
    // continueWorkWith:SID:
    virtual void continueWorkWith(const std::string& uid, const std::string& sid);
    virtual void continueWorkWithUIDSIDError() {}

    void fireBackWithResult(int32_t result);
    void delayFireBackWithObject(int32_t number) { fireBackWithResult(number); }
    // Unwraps, inflates and parses a reply; a JSON object reads JSON instead of XML.
    virtual bool parseCompressedData(const std::string& data);
    void reloadDataFromFile();
    // The client version code of the bundle version: a.b.c gives a*10000 + b*100 + c.
    static std::string getCVStr();

    // The hosts of the protocol objects, chosen by the first freshHost.
    static std::string getDefaultBaseBovaHost();
    static std::string getDefaultXmlHost();
    static std::string getDefaultJsonHost();
    // Chooses the hosts by the server-choice setting and drops the session robot's session id.
    static void freshHost();
    static void resetHostsForTesting();

    // Ends the object's work as releasing it does: the host is cleared, the exchange detached
    // and cancelled, pending delayed calls cancelled. Nothing is reported afterwards.
    void cancelWork();

    std::shared_ptr<ProtocolHostDelegate> host() const { return host_.lock(); }
    void setHost(std::weak_ptr<ProtocolHostDelegate> host) { host_ = std::move(host); }
    const std::shared_ptr<LirvoNetBase>& net() const { return net_; }
    int32_t cid() const { return cid_; }
    void setCid(int32_t cid) { cid_ = cid; }
    const std::optional<std::string>& localDataFile() const { return localDataFile_; }
    void setLocalDataFile(std::optional<std::string> path) { localDataFile_ = std::move(path); }
    bool bGetXml() const { return bGetXml_; }
    void setBGetXml(bool v) { bGetXml_ = v; }
    bool bWriteSendBufferLog() const { return bWriteSendBufferLog_; }
    void setBWriteSendBufferLog(bool v) { bWriteSendBufferLog_ = v; }
    bool parseDataAsynchronized() const { return parseDataAsynchronized_; }
    void setParseDataAsynchronized(bool v) { parseDataAsynchronized_ = v; }

    // LirvoNetBaseDelegate
    void netBaseDidFinishLoading(LirvoNetBase& net) override;
    void netBase(LirvoNetBase& net, int32_t didFailWithError) override;
    void netBase(LirvoNetBase& net, const kit::HttpResponseHead& didReceiveResponse) override;
    void netBase(LirvoNetBase& net, std::string_view didReceiveData) override;

protected:
    // The name in the log lines.
    virtual const char* className() const { return "ProtocolBase"; }
    // Drops the running exchange and starts a new one to `url` (a GET when `body` is nil).
    void startExchange(const std::optional<std::string>& url, std::optional<std::string> body);
    // "1" through the mobile network, "2" through Wi-Fi, else "0".
    static std::string netType();
    // The carrier name as the session bodies carry it: wrapped Base64, "" without one.
    static std::string encodedNetworkName();
    // The inflated body of a reply (its 5 head bytes skipped unread); nil when it is shorter than
    // 6 bytes or does not inflate. Only lengths are logged: replies may carry session ids.
    std::optional<std::string> inflateReply(const std::string& data);
    // A child element with text content, escaped by libxml2.
    static _xmlNode* addTextChild(_xmlNode* parent, const char* name, const std::string& text);
    using Elements = std::vector<std::pair<const char*, std::string>>;
    // A request document: root `root` with the elements in order, then whatever `more` appends;
    // written with libxml2's formatted dump (UTF-8, with the declaration).
    std::string requestBody(const Elements& elements, const std::function<void(_xmlNode*)>& more = {});

    std::weak_ptr<ProtocolHostDelegate> host_;
    std::shared_ptr<LirvoNetBase> net_;
    int32_t cid_ = 0;
    std::optional<std::string> localDataFile_;
    bool bGetXml_ = false;
    bool bWriteSendBufferLog_ = true;
    double fTimer_ = 0;
    bool parseDataAsynchronized_ = false;

private:
    void dropExchange();
};
