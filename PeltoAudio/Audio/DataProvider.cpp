/*
 * Runs HTTP requests on a queue and brings each answer back to the main thread. requestUrl files
 * the two blocks under an id and queues a URLOperation, which drives an HttpImpl on its own thread
 * and posts only the id, status and bytes. handleResults looks the id up, calls the matching block
 * and recycles the request object. The blocks therefore stay in the provider's maps and never
 * travel with the operation. The search history is a separate list, loaded from a JSON file and
 * written back on request.
 */
#include "PeltoAudio/Audio/DataProvider.h"

#include <algorithm>
#include <atomic>

#include "kit/core/Log.h"
#include "kit/core/RunLoop.h"
#include "kit/net/HttpClient.h"
#include "kit/store/Files.h"
#include "kit/store/Sandbox.h"

namespace {

std::atomic<long> gNextRequestId{1};
// Holds the shared provider in a slot that is never destroyed but can be emptied by
// resetForTesting.
std::unique_ptr<DataProvider>& sharedSlot() {
    static auto* slot = new std::unique_ptr<DataProvider>();
    return *slot;
}

// One HTTP exchange: status 200 is a success with the bytes, any other status or a connection
// failure an error.
class HttpImpl {
public:
    std::string url;
    std::string httpMethod = "GET";
    std::string httpBody;
    std::vector<std::pair<std::string, std::string>> _headerValue;
    std::function<void(const std::string&)> onSuccess;
    std::function<void(int code, const std::string& bytes)> onError;

    // The public fields must be set before this call. The callbacks hold a bare pointer to this
    // object, so it has to outlive the exchange.
    bool startConnection() {
        kit::HttpRequest request(url);
        request.method = httpMethod;
        request.body = httpBody;
        request.timeout = 30;
        for (auto& [name, value] : _headerValue) request.headers.set(name, value);
        kit::HttpCallbacks callbacks;
        // The status is only noted here and judged in onFinish, once the whole body has been
        // collected.
        callbacks.onResponse = [this](const kit::HttpResponseHead& head) { _code = head.status; };
        callbacks.onData = [this](std::string_view chunk) { _receivedData.append(chunk); };
        callbacks.onFinish = [this] {
            if (_code == 200)
                onSuccess(_receivedData);
            else
                onError(_code, _receivedData);
        };
        // Connection failures become negative, which keeps them apart from HTTP statuses: a
        // curlCode of 28 is reported as -28, and a missing one as -1.
        callbacks.onFail = [this](const kit::HttpError& e) { onError(e.curlCode ? -e.curlCode : -1, {}); };
        _connection = kit::HttpTask::start(std::move(request), std::move(callbacks));
        return _connection != nullptr;
    }
    void cancel() {
        if (_connection) _connection->cancel();
    }

private:
    std::shared_ptr<kit::HttpTask> _connection;
    std::string _receivedData;
    int _code = 0;
};

class URLOperation : public kit::Operation {
public:
    URLOperation(std::string url, long requestId, std::optional<PostPackage> package)
        : _requestId(requestId) {
        _http.url = std::move(url);
        if (package) {
            _http.httpBody = package->postBody;
            // An empty method leaves the default GET, as does having no package.
            if (!package->postMethod.empty()) _http.httpMethod = package->postMethod;
            _http._headerValue = package->postHead;
        }
    }

    void main() override {
        if (isCancelled()) return;
        _http.onSuccess = [this](const std::string& bytes) {
            _callbackData = bytes;
            _errCode = 0;
            _done = true;
        };
        _http.onError = [this](int code, const std::string& bytes) {
            _callbackData = bytes;
            _errCode = code;
            _done = true;
        };
        if (!_http.startConnection()) return;
        // The HTTP callbacks set _done while this thread's run loop turns.
        runLoopUntil([this] { return _done; });
        // The callbacks point into this operation, so the task is cancelled before main returns.
        _http.cancel();
        // A cancelled operation posts nothing, so neither block hears from it.
        if (!_done || isCancelled()) return;
        nlohmann::json record = {{"reqId", _requestId}, {"reqStat", _errCode}};
        // The provider is looked up when the posted block runs, and through the slot, so a late
        // result does not create a new provider.
        kit::RunLoop::main().post([record, data = _callbackData] {
            if (auto& provider = sharedSlot()) provider->handleResults(record, data);
        });
    }

private:
    bool _done = false;
    std::string _callbackData;
    int _errCode = 0;
    long _requestId;
    HttpImpl _http;
};

}  // namespace

HistoryList::HistoryList(std::string path) : pathHistory(std::move(path)) { loadHistoryList(); }

// Changes the list in memory only; commit saves it. A known entry moves to the front. For a new
// one the oldest entries go until 99 are left, which makes 100 with the insertion.
bool HistoryList::addItem(const std::string& item) {
    if (item.empty()) return false;
    auto it = std::find(historyArr.begin(), historyArr.end(), item);
    if (it != historyArr.end()) {
        historyArr.erase(it);
    } else {
        while (historyArr.size() >= 100) historyArr.pop_back();
    }
    historyArr.insert(historyArr.begin(), item);
    return true;
}

void HistoryList::commit() { saveHistoryList(historyArr); }

// A null out or a count of zero or less returns before out is emptied. With "tea shop", "bus" and
// "tea" in the list, key "tea" and count 1 give just "tea shop".
void HistoryList::getList(std::vector<std::string>* out, const std::string& key, int count) const {
    if (!out || count <= 0) return;
    out->clear();
    for (const auto& entry : historyArr) {
        if (static_cast<int>(out->size()) >= count) break;
        if (key.empty() || entry.find(key) != std::string::npos) out->push_back(entry);
    }
}

void HistoryList::clearAll() {
    historyArr.clear();
    // Saved at once, unlike addItem, so the file holds an empty array afterwards.
    saveHistoryList(historyArr);
}

// A missing file, bad JSON or anything but an array leaves the list empty, and array elements that
// are not strings are skipped.
void HistoryList::loadHistoryList() {
    historyArr.clear();
    auto text = kit::Files::readFile(pathHistory);
    if (!text) return;
    auto j = nlohmann::json::parse(*text, nullptr, false);
    if (!j.is_array()) return;
    for (auto& e : j)
        if (e.is_string()) historyArr.push_back(e.get<std::string>());
}

// Writes the items it is given and leaves historyArr alone.
void HistoryList::saveHistoryList(const std::vector<std::string>& items) {
    kit::Files::writeAtomically(pathHistory, nlohmann::json(items).dump());
}

DataProvider::DataProvider() : _operationQueue(std::make_unique<kit::OperationQueue>(5)) {}

DataProvider& DataProvider::sharedDataProvider() {
    auto& slot = sharedSlot();
    if (!slot) slot.reset(new DataProvider());
    return *slot;
}

void DataProvider::resetForTesting() {
    sharedSlot().reset();
    gNextRequestId = 1;
}

long DataProvider::requestUrl(const std::string& url, SuccessBlock success, FailureBlock failure,
                              const std::string& group, int priority, std::optional<PostPackage> package) {
    std::shared_ptr<DataRequest> request;
    // A recycled request keeps its id, so an id names one request only until that request is
    // answered or cancelled.
    if (!_recycleRequests.empty()) {
        request = _recycleRequests.back();
        _recycleRequests.pop_back();
    } else {
        request = std::make_shared<DataRequest>();
        request->requestId = gNextRequestId++;
    }
    request->url = url;
    request->group = group;
    request->sBlock = std::move(success);
    request->fBlock = std::move(failure);
    _sentRequests[request->requestId] = request;
    // The kit's queue runs operations in the order added; the priority has no second level here.
    (void)priority;
    auto op = std::make_shared<URLOperation>(url, request->requestId, std::move(package));
    operations_[request->requestId] = op;
    _operationQueue->addOperation(op);
    return request->requestId;
}

// Clearing the blocks releases what they captured while the object waits for reuse. An id that is
// not in _sentRequests is ignored.
void DataProvider::recycle(long requestId) {
    operations_.erase(requestId);
    auto it = _sentRequests.find(requestId);
    if (it == _sentRequests.end()) return;
    it->second->sBlock = nullptr;
    it->second->fBlock = nullptr;
    _recycleRequests.push_back(it->second);
    _sentRequests.erase(it);
}

// Recycling drops both blocks without calling them, so the requester gets no failure for its own
// cancel.
void DataProvider::cancelRequest(long requestId) {
    if (auto op = operations_.find(requestId); op != operations_.end()) op->second->cancel();
    recycle(requestId);
}

void DataProvider::cancelRequestGroup(const std::string& group) {
    // The ids are gathered first because cancelRequest erases from _sentRequests, which would
    // invalidate the loop's iterator.
    std::vector<long> ids;
    for (auto& [id, request] : _sentRequests)
        if (request->group == group) ids.push_back(id);
    for (long id : ids) cancelRequest(id);
}

// The history file is read on the first call, not when the provider is made.
HistoryList& DataProvider::hisList() {
    if (!_hisList) _hisList = std::make_unique<HistoryList>(kit::Files::join(kit::Sandbox::documentsPath(), "history.list"));
    return *_hisList;
}

void DataProvider::handleResults(const nlohmann::json& record, const std::string& result) {
    const long id = record.value("reqId", -1L);
    auto it = _sentRequests.find(id);
    if (it == _sentRequests.end()) {
        kit::log::info("wrong request id return \n");
        return;
    }
    // The block called below may change _sentRequests, so the request is held by its own pointer
    // and not through the iterator.
    auto request = it->second;
    const int status = record.value("reqStat", 0);
    if (status != 0) {
        if (request->fBlock) {
            // userInfo is the record plus the body: a 404 arrives with code 404 and the server's
            // bytes in "reqResult", a connection failure with an empty string.
            nlohmann::json info = record;
            info["reqResult"] = result;
            request->fBlock(DataError{kPeltoClientErrorDomain, status, info});
        }
    } else if (request->sBlock) {
        request->sBlock(result);
    }
    // Recycled after the block has run, so a request made inside the block cannot be given this
    // id.
    recycle(id);
}
