#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "game/online/HttpRequest.h"
#include "game/online/ServerAnswers.h"
#include "os/HttpSession.h"

namespace zorva {

class HttpClient;

// The game's client of its own game server, a JSON service under
// "<server>/api/client/": a login with a signed device token, the server
// time, analytics events and purchase reports.
//
// Requests wait in a first-in first-out queue and go out one at a time: the
// next is sent only after the previous one's answer has arrived, so answers
// are handled in the order the requests were made, and a request queued
// after a login carries the token that login gave. Every callback runs on
// the main thread, from onUpdate, never from the transport's thread.
//
// Answers are read as ServerAnswers says; an unusable one counts as no
// answer. There is no retry inside the client: the server time asks again
// later.
//
// Without a server URL the client is offline: nothing is sent, every
// request is answered as failed, and it stays logged out.
//
// Analytics events made while logged out are lost; purchase reports wait
// until a login succeeds, so that no confirmed purchase goes unreported.
//
// Main thread only, except the transport's completion, which only stores
// the response under the answer mutex and clears the in-flight flag.
class ServerAccessor {
public:
    using EventData = std::unordered_map<std::string, std::string>;

    struct Settings {
        // "https://host[:port][/path]"; empty means offline.
        std::string serverUrl;
        std::string signingKey;
        os::HttpSession::Options transport;
        // Device facts for the login claims.
        std::function<std::string()> vendorId;
        std::function<std::string()> deviceModel;
    };
    // The process's server URL setting, this build's login key and the
    // platform's device facts.
    static Settings defaultSettings();

    ServerAccessor();
    explicit ServerAccessor(Settings settings);
    // Ends everything: the exchange in flight is abandoned and queued
    // requests are neither sent nor answered.
    ~ServerAccessor();
    ServerAccessor(const ServerAccessor&) = delete;
    ServerAccessor& operator=(const ServerAccessor&) = delete;

    // Starts a login whatever the state: logged out, token dropped, then the
    // login request is queued.
    void login();
    // Drops the token; a pending login may still log the client in.
    void logout();
    // Logs in unless a login is pending.
    void relogin();
    // The pump, once per frame: handles every answer that arrived, then
    // sends the next request unless one is in flight.
    void onUpdate();

    // Queued in every state; the callback gets the answer's "now" text, or
    // an empty text when the answer is unusable.
    void getTime(std::function<void(const std::string& now)> callback);
    // Sent only while logged in; the answer is not read.
    void logAnalytics(const std::string& eventName, const EventData& eventData);
    // Reports a confirmed purchase of the product; waits for a login when
    // logged out. The answer is not read.
    void writeReceipt(const std::string& productId);

    // The last usable login answer's configuration, or the empty one.
    RemoteConfig getRemoteConfig() const;

    bool isLoggedIn() const { return m_loggedIn; }
    bool isLoggingIn() const { return m_loggingIn; }
    bool isOnline() const { return !m_baseUrl.empty(); }
    // "<server>/api/client/", or empty when offline.
    const std::string& getBaseUrl() const { return m_baseUrl; }
    static std::string baseUrlFor(const std::string& serverUrl);

    // Relative paths of the exchanges.
    static constexpr const char* kLoginPath = "login_qv1/ios";
    static constexpr const char* kTimePath = "time";
    static constexpr const char* kEventPath = "player-event";
    static constexpr const char* kReceiptPath = "purchase-receipt";

private:
    std::shared_ptr<HttpRequest> makeRequest(std::int32_t method, const char* path) const;
    void queueRequest(const std::shared_ptr<HttpRequest>& request);
    void queueReceipt(const std::string& productId);
    void onLoginAnswer(const HttpResponse& response);
    void onTransportDone(std::shared_ptr<HttpResponse> response);
    std::string makeLoginToken() const;

    Settings m_settings;
    std::string m_baseUrl;

    std::mutex m_requestMutex;
    std::deque<std::shared_ptr<HttpRequest>> m_requests;
    std::mutex m_answerMutex;
    std::deque<std::shared_ptr<HttpResponse>> m_answers;
    std::atomic<bool> m_inFlight{false};

    bool m_loggedIn = false;
    bool m_loggingIn = false;
    std::string m_token;
    std::unique_ptr<RemoteConfig> m_config;
    std::deque<std::string> m_unreportedReceipts;

    // Last, so that it goes first: its worker is joined before the queues
    // its completion writes to are destroyed.
    std::unique_ptr<HttpClient> m_transport;
};

// Analytics through the installed game services' server client; nothing
// when there is none.
void logAnalyticsEvent(const std::string& eventName, const ServerAccessor::EventData& eventData);
void logAnalyticsEvent(const std::string& eventName);

} // namespace zorva
