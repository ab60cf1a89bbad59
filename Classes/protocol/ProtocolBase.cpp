/*
 * Takes a request object from startWork to the result its host receives. startWork either
 * schedules a read of a local file or hands the object to NetworkRobot; continueWorkWith, given a
 * uid and sid, builds the body and opens the exchange. The exchange answers through the netBase
 * methods, which parse the reply or translate the error code and end in fireBackWithResult.
 * Subclasses join in through getUrl, onAddDataInRoot and onParseXmlData. The chosen hosts are
 * shared by the whole process behind a mutex and are picked when first asked for.
 */
#include "protocol/ProtocolBase.h"

#include <libxml/parser.h>

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>

#include "LvSetup/SetupHelper.h"
#include "LvUtils/FileHelper.h"
#include "LvUtils/GZIPHelper.h"
#include "Utils/Parser/ReplyFrame.h"
#include "kit/core/Log.h"
#include "kit/core/OperationQueue.h"
#include "kit/core/RunLoop.h"
#include "kit/core/Timer.h"
#include "kit/store/Device.h"
#include "protocol/Base64Helper.h"
#include "protocol/ComInfo.h"
#include "protocol/Hourglass.h"
#include "protocol/NetStatusManager.h"
#include "protocol/NetworkRobot.h"
#include "protocol/ProtocolSettings.h"
#include "protocol/XmlHelpers.h"

namespace {

// The reply's frame head, skipped without being read.
constexpr size_t kReplyHeadBytes = 5;
// A limit for logging only: a reply of 6 to 29 bytes is logged as wrong and still goes on to be
// inflated.
constexpr size_t kShortReplyBytes = 29;
constexpr const char* kForbidden = "FORBIDDEN";
// Commands whose requests go out even under a "FORBIDDEN" session.
constexpr int32_t kForbiddenExemptCids[] = {113, 254};
// Files read in the local-file mode are small documents; a larger one is not taken.
constexpr std::streamsize kMaxLocalFileBytes = 4 * 1024 * 1024;

struct Hosts {
    std::string bova, xml, json;
};
std::mutex gHostsMutex;
// Empty until freshHost has chosen; chosenHosts takes that as the sign to choose now.
std::optional<Hosts> gHosts;

// The first lock ends before freshHost is called, because freshHost takes the same non-recursive
// mutex and would deadlock. The first host lookup therefore also has freshHost's side effect of
// clearing the robot's session id. value_or covers a reset that falls between the choice and the
// second lock.
Hosts chosenHosts() {
    {
        std::lock_guard lock(gHostsMutex);
        if (gHosts) return *gHosts;
    }
    ProtocolBase::freshHost();
    std::lock_guard lock(gHostsMutex);
    return gHosts.value_or(Hosts{});
}

// The global queue of the parses that run off the main thread.
kit::OperationQueue& parseQueue() {
    // Never deleted, so no static destructor takes the queue away from parses still running at
    // exit.
    static auto* queue = new kit::OperationQueue(4);
    return *queue;
}

// Asks for one byte more than the limit in order to notice a larger file without knowing its size:
// 4194304 bytes are returned, while a count of 4194305 gives nil. An empty file gives an empty
// string, not nil, so the caller can tell it from a file that did not open.
std::optional<std::string> readLocalFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes(static_cast<size_t>(kMaxLocalFileBytes) + 1, '\0');
    in.read(bytes.data(), kMaxLocalFileBytes + 1);
    if (in.gcount() > kMaxLocalFileBytes) return std::nullopt;
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes;
}

}  // namespace

ProtocolBase::ProtocolBase() = default;

// The delegate is cleared before the cancel, so that nothing reported during the cancel reaches an
// object already being destroyed.
ProtocolBase::~ProtocolBase() {
    if (net_) {
        net_->setDelegate({});
        net_->cancelConnection();
        kit::cancelPerforms(net_.get());
    }
}

// A parse already handed to the worker queue is not stopped: its onParseXmlData still runs, and
// only the report finds no host.
void ProtocolBase::cancelWork() {
    host_.reset();
    dropExchange();
    kit::cancelPerforms(this);
}

void ProtocolBase::dropExchange() {
    // Moving the pointer out empties net_ first, so a nested call finds nothing to drop, while the
    // local keeps the exchange alive until both cancels are done.
    if (auto net = std::move(net_)) {
        net->setDelegate({});
        net->cancelConnection();
        kit::cancelPerforms(net.get());
    }
}

void ProtocolBase::startWork() {
    kit::log::debug("%s -- startwork", className());
    fTimer_ = Hourglass::getCurrentTime();
    if (localDataFile_) {
        // The closure holds a weak pointer, so it does nothing if the object is gone when the
        // delay ends. The object is also the key by which cancelWork cancels the call.
        std::weak_ptr<ProtocolBase> weak = weak_from_this();
        kit::performAfter(shared_from_this(), kLocalFileDelay, [weak] {
            if (auto self = weak.lock()) self->reloadDataFromFile();
        });
        return;
    }
    NetworkRobot::sharedNetworkRobot()->requestForNetWork(shared_from_this());
}

void ProtocolBase::continueWorkWith(const std::string& uid, const std::string& sid) {
    // With the sid "FORBIDDEN", cid 113 or 254 still goes out, carrying that text as its sid.
    // Another cid, say 269, sends nothing and reports kResultForbidden (6) after 0.5 seconds. The
    // delay also means the host is not called back from inside this method.
    bool exempt = false;
    for (int32_t c : kForbiddenExemptCids) exempt = exempt || cid_ == c;
    if (sid == kForbidden && !exempt) {
        std::weak_ptr<ProtocolBase> weak = weak_from_this();
        kit::performAfter(shared_from_this(), kForbiddenDelay, [weak] {
            if (auto self = weak.lock()) self->delayFireBackWithObject(kResultForbidden);
        });
        return;
    }
    std::optional<std::string> body;
    // With bGetXml_ the body stays nil, which makes the exchange a GET, and createPostData is not
    // called.
    if (!bGetXml_) body = createPostData(uid, sid);
    startExchange(getProcessedUrl(), std::move(body));
}

void ProtocolBase::startExchange(const std::optional<std::string>& url, std::optional<std::string> body) {
    // The old exchange is detached first, so its late callbacks cannot be taken for answers to the
    // new request. The delegate is in place before the connection starts, so an immediate failure
    // has a receiver. shared_from_this needs the object to be owned by a shared_ptr already.
    dropExchange();
    net_ = LirvoNetBase::initNetBaseWithURL(url.value_or(""), std::move(body));
    net_->setDelegate(std::static_pointer_cast<LirvoNetBaseDelegate>(shared_from_this()));
    net_->startConnection();
}

std::string ProtocolBase::netType() {
    auto& status = NetStatusManager::sharedNetStatusManager();
    // The mobile network is asked first, so "1" wins if both checks hold.
    if (status.IsEnableInternetWith3G()) return "1";
    if (status.IsEnableInternetWithLocalWifi()) return "2";
    return "0";
}

std::string ProtocolBase::encodedNetworkName() {
    auto name = ComInfo::getNetworkName();
    return name && !name->empty() ? Base64Helper::getEncordString(*name) : std::string();
}

xmlNode* ProtocolBase::addTextChild(xmlNode* parent, const char* name, const std::string& text) {
    // xmlNewTextChild escapes the text: every value stays text whatever it holds.
    return xmlNewTextChild(parent, nullptr, reinterpret_cast<const xmlChar*>(name),
                           reinterpret_cast<const xmlChar*>(text.c_str()));
}

// `more` runs before the dump, while the tree is still alive; the tree is freed before the return,
// so `more` must not keep the nodes it gets. libxml2 allocates the dumped text, which is copied
// into the string before it is released. A failed dump gives an empty body.
std::string ProtocolBase::requestBody(const Elements& elements, const std::function<void(xmlNode*)>& more) {
    xmlDoc* doc = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
    xmlNode* root = xmlNewNode(nullptr, reinterpret_cast<const xmlChar*>("root"));
    xmlDocSetRootElement(doc, root);
    for (const auto& [name, text] : elements) addTextChild(root, name, text);
    if (more) more(root);
    xmlChar* text = nullptr;
    int length = 0;
    xmlDocDumpFormatMemoryEnc(doc, &text, &length, "UTF-8", 1);
    std::string body = text && length > 0 ? std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(length))
                                          : std::string();
    xmlFree(text);
    xmlFreeDoc(doc);
    // The body carries the session id and the client value: only its length is logged.
    kit::log::debug("%s -- 数据长度：%zu\n", className(), body.size());
    return body;
}

std::string ProtocolBase::createPostData(const std::string& uid, const std::string& sid) {
    kit::log::debug("%s -- 开始创建xml", className());
    const std::string udid = kit::Device::identifier();
    Elements elements = {{"uid", uid},
                         {"sid", sid},
                         {"v", "90"},
                         {"cv", getCVStr()},
                         {"ct", "0"},
                         {"udid", udid},
                         {"OpenUDID", udid},
                         {"mcc", ComInfo::getMCC()},
                         {"mnc", ComInfo::getMNC()},
                         {"nettype", netType()}};
    // "kivo" is left out for cid 113 only. The order is fixed: the common elements, "kivo",
    // "authst", then whatever the subclass adds.
    if (cid_ != 113) elements.emplace_back("kivo", std::to_string(NetworkRobot::sharedNetworkRobot()->uiKivo()));
    elements.emplace_back("authst", "");
    return requestBody(elements, [this](xmlNode* root) { onAddDataInRoot(root); });
}

// Reached when a subclass builds a body without overriding this; the request still goes out, with
// the common elements alone.
void ProtocolBase::onAddDataInRoot(xmlNode*) { kit::log::error("ERR:虚函数调用！"); }

void ProtocolBase::fireBackWithResult(int32_t result) {
    // The host may let go of its last reference to this object during the callback; this one keeps
    // the object valid until the call returns.
    auto keep = shared_from_this();
    if (auto h = host()) h->hostCallBackWithWorkProtocol(*this, result);
}

// Turns fTimer_ from a start time into a duration, so it fits one call per started request. A
// reply of 5 bytes gives nil; one of 6 bytes leaves a single byte to inflate.
// ReplyFrame::kMaxInflated is passed as the bound on the inflated size.
std::optional<std::string> ProtocolBase::inflateReply(const std::string& data) {
    fTimer_ = Hourglass::getCurrentTime() - fTimer_;
    kit::log::debug("Procol(%s) cost time:%0.2f", className(), fTimer_);
    if (data.size() <= kShortReplyBytes) kit::log::debug("%s -- 错误的回包：(%zu bytes)", className(), data.size());
    if (data.size() < kReplyHeadBytes + 1) return std::nullopt;
    const std::string rest = data.substr(kReplyHeadBytes);
    kit::log::debug("%s -- 返回数据截取后新长度：%zu", className(), rest.size());
    auto inflated = GZIPHelper::uncompressZippedData(rest, ReplyFrame::kMaxInflated);
    kit::log::debug("%s -- 返回数据解压后长度: %zu", className(), inflated ? inflated->size() : size_t{0});
    return inflated;
}

// True means that the reply was readable XML and onParseXmlData ran, whatever that method found in
// it. It runs on the caller's thread, which is a worker when parseDataAsynchronized_ is set.
bool ProtocolBase::parseCompressedData(const std::string& data) {
    auto xml = inflateReply(data);
    if (!xml) return false;
    XmlDocument doc = xml_read_document(*xml);
    if (!doc) return false;
    onParseXmlData(doc.get());
    return true;
}

// Tries the path as given, then the resource of that name if the first could not be read or was
// too large. A file that is read but is not XML does not fall back to the resource. On failure the
// given path is deleted, so a broken file is not read again next time.
void ProtocolBase::reloadDataFromFile() {
    std::optional<std::string> bytes;
    if (localDataFile_) {
        bytes = readLocalFile(*localDataFile_);
        // Else the application resource of that name (a plain name, never a way out of the folder).
        if (!bytes && localDataFile_->find('/') == std::string::npos && *localDataFile_ != ".." && !localDataFile_->empty())
            bytes = readLocalFile(std::string(LIRVO_SOURCE_DIR) + "/resources/" + *localDataFile_);
    }
    XmlDocument doc = bytes ? xml_read_document(*bytes) : nullptr;
    if (doc) {
        onParseXmlData(doc.get());
        // Frees the tree before the host is called, since the callback may start further work.
        doc.reset();
        fireBackWithResult(kResultOK);
        return;
    }
    if (localDataFile_) FileHelper::deleteFileWithPath(*localDataFile_);
    fireBackWithResult(kResultBadReply);
}

std::string ProtocolBase::getCVStr() {
    const std::string version = kit::Device::appVersion();
    auto first = version.find('.');
    auto last = version.rfind('.');
    long code = std::atol(version.substr(0, first).c_str()) * 10000;
    if (first != std::string::npos) {
        if (first == last) {
            code += std::atol(version.substr(first + 1).c_str()) * 100;
        } else {
            code += std::atol(version.substr(first + 1, last - first - 1).c_str()) * 100;
            code += std::atol(version.substr(last + 1).c_str());
        }
    }
    return std::to_string(code);
}

std::string ProtocolBase::getDefaultBaseBovaHost() { return chosenHosts().bova; }

std::string ProtocolBase::getDefaultXmlHost() { return chosenHosts().xml; }

std::string ProtocolBase::getDefaultJsonHost() { return chosenHosts().json; }

void ProtocolBase::freshHost() {
    using H = ProtocolSettings::Host;
    Hosts hosts;
    // Settings 1 and 2 put all three roles on one alternative host; another value gives each role
    // its own.
    switch (SetupHelper::getDefaultBaseBovaHost()) {
        case 1: {
            std::string alt = ProtocolSettings::host(H::Alternative1);
            hosts = {alt, alt, alt};
            break;
        }
        case 2: {
            std::string alt = ProtocolSettings::host(H::Alternative2);
            hosts = {alt, alt, alt};
            break;
        }
        default:
            hosts = {ProtocolSettings::host(H::Protocol), ProtocolSettings::host(H::Xml), ProtocolSettings::host(H::Json)};
    }
    {
        // The lock covers only the assignment. The robot is called after it is released, so code
        // reached from there can ask for the hosts without deadlock. The uid is kept and only the
        // sid is cleared.
        std::lock_guard lock(gHostsMutex);
        gHosts = hosts;
    }
    auto robot = NetworkRobot::sharedNetworkRobot();
    robot->setUIDAndSID(robot->uid(), std::nullopt);
}

void ProtocolBase::resetHostsForTesting() {
    std::lock_guard lock(gHostsMutex);
    gHosts.reset();
}

void ProtocolBase::netBase(LirvoNetBase&, const kit::HttpResponseHead&) {
    kit::log::debug("%s -- 协议层收到回复", className());
}

void ProtocolBase::netBase(LirvoNetBase&, std::string_view) { kit::log::debug("%s -- 协议层收到数据", className()); }

// The data is copied out first, so a worker parse does not read the exchange's buffer. A missing
// body becomes an empty string, which inflateReply refuses, and ends as kResultBadReply.
void ProtocolBase::netBaseDidFinishLoading(LirvoNetBase& net) {
    auto self = shared_from_this();
    const std::string data = net.receivedData().value_or("");
    if (!parseDataAsynchronized_) {
        fireBackWithResult(parseCompressedData(data) ? kResultOK : kResultBadReply);
        return;
    }
    // The object and the exchange stay alive until the parse and the report have both run.
    auto keepNet = net.shared_from_this();
    parseQueue().addOperation([self, keepNet, data] {
        bool parsed = self->parseCompressedData(data);
        kit::runOnMain([self, keepNet, parsed] { self->fireBackWithResult(parsed ? kResultOK : kResultBadReply); });
    });
}

// A code outside the three named ones reaches the host as kResultOther (7). No parse runs on this
// path, so fTimer_ still holds the start time.
void ProtocolBase::netBase(LirvoNetBase&, int32_t code) {
    int32_t result = kResultOther;
    switch (code) {
        case LirvoNetBase::kErrorNoNetwork: result = kResultNoNetwork; break;
        case LirvoNetBase::kErrorHttpFailed: result = kResultHttpFailed; break;
        case LirvoNetBase::kErrorNoRequest: result = kResultNoRequest; break;
        default: break;
    }
    fireBackWithResult(result);
}
