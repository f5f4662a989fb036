/*
 * Turns the game's calls into queued HTTP requests and brings their answers back to the main
 * thread. A request goes from makeRequest through queueRequest into m_requests; onUpdate hands it
 * to the transport, onTransportDone puts the response in m_answers, and a later onUpdate runs the
 * request's callback. m_inFlight keeps the exchanges to one at a time, and each queue has its own
 * mutex. Nothing moves unless onUpdate keeps being called. A successful login stores the token and
 * releases the purchase reports that were waiting for it.
 */
#include "game/online/ServerAccessor.h"

#include <algorithm>
#include <new>
#include <utility>
#include <vector>

#include "engine/core/JsonUtils.h"
#include "game/app/GameServices.h"
#include "game/online/HttpClient.h"
#include "game/online/LoginToken.h"
#include "game/online/PlatformServices.h"
#include "os/GameServer.h"

#include <json/value.h>
#include <optional>

namespace zorva {
namespace {

constexpr const char* kOfflineText = "Offline: no game server is set";

} // namespace

ServerAccessor::Settings ServerAccessor::defaultSettings() {
    Settings settings;
    settings.serverUrl = os::gameServerUrl();
    settings.signingKey = loginSigningKey();
    // Kept as functions, so the device facts are read when a login token is made, not when the
    // settings are built.
    settings.vendorId = [] { return platform::getVendorId(); };
    settings.deviceModel = [] { return platform::getDeviceModel(); };
    return settings;
}

std::string ServerAccessor::baseUrlFor(const std::string& serverUrl) {
    std::string base = serverUrl;
    while (!base.empty() && base.back() == '/') {
        base.pop_back();
    }
    return base.empty() ? std::string() : base + "/api/client/";
}

ServerAccessor::ServerAccessor() : ServerAccessor(defaultSettings()) {}

ServerAccessor::ServerAccessor(Settings settings)
    : m_settings(std::move(settings)), m_baseUrl(baseUrlFor(m_settings.serverUrl)) {
    // m_baseUrl is already set here. Offline, m_transport stays null, and onUpdate takes that as
    // the sign to answer requests itself.
    if (isOnline()) {
        m_transport = std::make_unique<HttpClient>(m_settings.transport);
    }
}

ServerAccessor::~ServerAccessor() {
    // The transport first: once its worker is joined no completion can touch
    // the queues below.
    m_transport.reset();
    m_config.reset();
    m_token.clear();
    std::lock_guard requests(m_requestMutex);
    m_requests.clear();
    std::lock_guard answers(m_answerMutex);
    m_answers.clear();
}

std::shared_ptr<HttpRequest> ServerAccessor::makeRequest(std::int32_t method, const char* path) const {
    auto request = std::make_shared<HttpRequest>();
    request->url = m_baseUrl + path;
    request->method = method;
    return request;
}

void ServerAccessor::queueRequest(const std::shared_ptr<HttpRequest>& request) {
    request->headers["content-type"] = "application/json";
    if (!m_token.empty()) {
        request->headers["Authorization"] = "Bearer " + m_token;
    }
    std::lock_guard lock(m_requestMutex);
    m_requests.push_back(request);
}

std::string ServerAccessor::makeLoginToken() const {
    // An unset function gives an empty claim rather than a call on an empty std::function, which
    // would throw.
    const std::string vendorId = m_settings.vendorId ? m_settings.vendorId() : std::string();
    const std::string model = m_settings.deviceModel ? m_settings.deviceModel() : std::string();
    Json::Value claims(Json::objectValue);
    // A boolean here, but makeJwtHS256 sends it as the text "true".
    claims["CreateAccount"] = true;
    claims["LoginDeviceId"] = vendorId;
    claims["LoginDeviceModel"] = model;
    claims["DeviceId"] = vendorId;
    claims["DeviceModel"] = model;
    return makeJwtHS256(claims, m_settings.signingKey.c_str());
}

void ServerAccessor::login() {
    // Cleared before the request is queued, so queueRequest does not put the earlier session's
    // token on the login.
    m_loggedIn = false;
    m_token.clear();
    m_loggingIn = true;
    try {
        auto request = makeRequest(HttpRequest::POST, kLoginPath);
        // Offline, no token is made: it would only be thrown away.
        if (isOnline()) {
            Json::Value body(Json::objectValue);
            body["JWT"] = makeLoginToken();
            request->body = grelt::JsonUtils::toString(body);
        }
        // Capturing `this` relies on callbacks being run from onUpdate alone; the destructor
        // clears the queues without calling them.
        request->callback = [this](const std::shared_ptr<HttpResponse>& response) { onLoginAnswer(*response); };
        queueRequest(request);
    } catch (const std::bad_alloc&) {
        // Not sent (no memory for the request): a login left under way
        // would keep every later one from being asked for.
        m_loggingIn = false;
        throw;
    }
}

void ServerAccessor::logout() {
    // m_loggingIn is left as it is, so relogin does not queue a second login while an answer is
    // still awaited.
    m_loggedIn = false;
    m_token.clear();
}

void ServerAccessor::relogin() {
    if (!m_loggingIn) {
        login();
    }
}

void ServerAccessor::onLoginAnswer(const HttpResponse& response) {
    // Cleared before the answer is judged, so an unusable one also ends the attempt and relogin
    // can start another. In that case the earlier configuration stays.
    m_loggingIn = false;
    std::optional<LoginAnswer> answer = ServerAnswers::readLogin(response);
    if (!answer) {
        return;
    }
    m_token = answer->token;
    // An answer with an empty token still replaces the configuration, but leaves the client logged
    // out and the receipts waiting.
    m_loggedIn = !m_token.empty();
    m_config = std::move(answer->config);
    if (m_loggedIn) {
        while (!m_unreportedReceipts.empty()) {
            // Queued before it is removed: if queueing throws, the receipt is still there for the
            // next login.
            queueReceipt(m_unreportedReceipts.front());
            m_unreportedReceipts.pop_front();
        }
    }
}

void ServerAccessor::getTime(std::function<void(const std::string& now)> callback) {
    auto request = makeRequest(HttpRequest::GET, kTimePath);
    // The callback is moved into the request because it has to outlive this call. It may be empty,
    // hence the test before it is run.
    request->callback = [callback = std::move(callback)](const std::shared_ptr<HttpResponse>& response) {
        const std::string now = ServerAnswers::readTime(*response);
        if (callback) {
            callback(now);
        }
    };
    queueRequest(request);
}

void ServerAccessor::logAnalytics(const std::string& eventName, const EventData& eventData) {
    if (!m_loggedIn) {
        return;
    }
    Json::Value body(Json::objectValue);
    body["eventName"] = eventName;
    // Set to an object first, so an event without data sends an empty object instead of leaving
    // the field out.
    body["eventData"] = Json::Value(Json::objectValue);
    for (const auto& [key, value] : eventData) {
        body["eventData"][key] = value;
    }
    auto request = makeRequest(HttpRequest::POST, kEventPath);
    request->body = grelt::JsonUtils::toString(body);
    request->callback = [](const std::shared_ptr<HttpResponse>&) {};
    queueRequest(request);
}

void ServerAccessor::writeReceipt(const std::string& productId) {
    if (!m_loggedIn) {
        // Repeated identifiers are kept: two purchases of one product make two reports, in the
        // order they were made.
        m_unreportedReceipts.push_back(productId);
        return;
    }
    queueReceipt(productId);
}

void ServerAccessor::queueReceipt(const std::string& productId) {
    Json::Value body(Json::objectValue);
    body["ItemId"] = productId;
    body["ItemName"] = productId;
    auto request = makeRequest(HttpRequest::POST, kReceiptPath);
    request->body = grelt::JsonUtils::toString(body);
    request->callback = [](const std::shared_ptr<HttpResponse>&) {};
    queueRequest(request);
}

RemoteConfig ServerAccessor::getRemoteConfig() const {
    return m_config ? *m_config : RemoteConfig{};
}

void ServerAccessor::onTransportDone(std::shared_ptr<HttpResponse> response) {
    // A null response stores nothing, yet the flag below is still cleared; otherwise no further
    // request would be sent.
    if (response) {
        std::lock_guard lock(m_answerMutex);
        m_answers.push_back(std::move(response));
    }
    // Cleared after the answer is stored, so once onUpdate sees the flag down the answer is
    // already in the queue.
    m_inFlight.store(false);
}

void ServerAccessor::onUpdate() {
    for (;;) {
        std::shared_ptr<HttpResponse> answer;
        {
            // Held just long enough to take one answer. The callback runs unlocked, so it can
            // queue new requests, and the transport's thread can store a response meanwhile. A
            // request queued by a callback may go out in this same update.
            std::lock_guard lock(m_answerMutex);
            if (m_answers.empty()) {
                break;
            }
            answer = std::move(m_answers.front());
            m_answers.pop_front();
        }
        if (answer->request && answer->request->callback) {
            answer->request->callback(answer);
        }
    }

    if (m_inFlight.load()) {
        return;
    }
    std::shared_ptr<HttpRequest> request;
    {
        std::lock_guard lock(m_requestMutex);
        if (m_requests.empty()) {
            return;
        }
        request = std::move(m_requests.front());
        m_requests.pop_front();
    }
    // Set again at sending time: a request queued before the login answer arrived had no token
    // then, or an older one.
    if (!m_token.empty()) {
        request->headers["Authorization"] = "Bearer " + m_token;
    }
    // The failed answer is stored after the loop above has finished, so its callback runs in the
    // next update, never in this one. With three requests waiting offline, the callbacks run in
    // the second, third and fourth updates.
    if (!m_transport) {
        auto response = std::make_shared<HttpResponse>();
        response->errorText = kOfflineText;
        response->request = request;
        std::lock_guard lock(m_answerMutex);
        m_answers.push_back(std::move(response));
        return;
    }
    // Raised before sending, since the completion may run before send returns; raised afterwards,
    // it could undo the completion's clearing and stop the queue for good.
    m_inFlight.store(true);
    m_transport->send(request, [this](std::shared_ptr<HttpResponse> response) { onTransportDone(std::move(response)); });
}

void logAnalyticsEvent(const std::string& eventName, const ServerAccessor::EventData& eventData) {
    // The log line is written even while logged out, when the server client drops the event. An
    // event "buy" with b=2 and a=1 reads "buy a=1 b=2".
    if (EventLog* log = services().eventLog) {
        // By key, so the line reads the same in every run.
        std::vector<std::pair<std::string, std::string>> values(eventData.begin(), eventData.end());
        std::sort(values.begin(), values.end());
        std::string line = eventName;
        for (const auto& [key, value] : values) line += " " + key + "=" + value;
        log->write("analytics", line);
    }
    if (ServerAccessor* server = services().server) {
        server->logAnalytics(eventName, eventData);
    }
}

void logAnalyticsEvent(const std::string& eventName) {
    logAnalyticsEvent(eventName, {});
}

} // namespace zorva
