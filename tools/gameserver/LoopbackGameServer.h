#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
class Request;
class Response;
} // namespace httplib

namespace zorva::gameserver {

// The project's game server: plain HTTP on 127.0.0.1 (this machine only),
// speaking the client's protocol under "/api/client/". The gameserver
// program serves a player with it; tests run it in their own process.
//
// It checks login tokens on its own (base64url and HMAC-SHA256 through
// OpenSSL, not the client's code): the signature, the header, the issuer,
// the 48-hour lifetime and the device claims. A good login gets a token,
// the same one for the same device; analytics and purchase reports need
// "Authorization: Bearer <that token>". The time answer comes from a clock
// a test sets, or from the system clock. Every request is recorded with its
// arrival and answer times, unless recording is switched off, and faults
// can be injected per path.
class LoopbackGameServer {
public:
    enum class Fault {
        None,
        Status201,        // the usual body, status 201
        EmptyBody,        // status 200, no body
        NotJson,          // status 200, a body that is not JSON
        AuthTokenNumber,  // "authToken" is a number
        AuthTokenObject,  // "authToken" is an object
        EmptyAuthToken,   // "authToken" is "", the configuration as usual
        BadConfig,        // "config_v1" is not JSON
        Hang,             // no answer until the server stops
        Drop,             // the connection closes in the middle of the answer
        Hold,             // the answer waits until release()
    };

    struct Arrival {
        std::string method;
        std::string path;          // relative to "/api/client/"
        std::string authorization; // the header as received
        std::string contentType;
        std::string body;
        std::chrono::steady_clock::time_point arrived;
        std::chrono::steady_clock::time_point answered;
        bool wasAnswered = false;
        int status = 0;
    };

    struct Login {
        bool verified = false;
        std::string why; // the reason a token was refused
        std::string headerJson;
        std::string payloadJson;
        std::map<std::string, std::string> claims;
        std::string issuedToken;
    };

    // Listens at `port`, or at a port the system picks for 0; port() is
    // not positive when it cannot listen there.
    LoopbackGameServer(std::string signingKey, std::string issuer, int port = 0);
    ~LoopbackGameServer();
    LoopbackGameServer(const LoopbackGameServer&) = delete;
    LoopbackGameServer& operator=(const LoopbackGameServer&) = delete;

    // "http://127.0.0.1:<port>", the server URL the client takes.
    std::string url() const;
    int port() const { return m_port; }

    void setNow(std::string now);
    // The time answer is the system clock's, in UTC, moved by the offset,
    // from now on.
    void useSystemClock(std::int64_t offsetSeconds = 0);
    // "YYYY-MM-DDTHH:MM:SSZ" (the server's own form) as seconds since 1970;
    // nothing for another text.
    static std::optional<std::int64_t> secondsSince1970(const std::string& time);
    // Whether requests are kept for arrivals() (they are unless switched
    // off: a long-running server keeps nothing).
    void setRecording(bool recording);
    void setFault(const std::string& path, Fault fault);
    void setRemoteConfig(std::string configText);
    // Lets every held answer go.
    void release();

    std::vector<Arrival> arrivals() const;
    std::vector<Login> logins() const;
    // Waits (without sleeping: on the server's own notification) until at
    // least n requests arrived, or n were answered; false on time-out.
    bool waitForArrivals(std::size_t n, std::chrono::milliseconds timeout) const;
    bool waitForAnswers(std::size_t n, std::chrono::milliseconds timeout) const;

    // HMAC-SHA256 through OpenSSL and base64url decoding, for tests that
    // build or check tokens independently of the client.
    static std::string hmacSha256(const std::string& key, const std::string& data);
    static std::string base64UrlDecode(const std::string& text, bool& ok);
    static std::string base64UrlEncode(const std::string& bytes);

    // A loopback port nothing listens on.
    static int closedPort();

private:
    void handle(const std::string& path, const httplib::Request& req, httplib::Response& res);
    void answerLogin(const httplib::Request& req, httplib::Response& res, Fault fault);
    Login verify(const std::string& jwt) const;
    bool authorized(const httplib::Request& req) const;
    Fault faultFor(const std::string& path) const;

    const std::string m_key;
    const std::string m_issuer;
    std::unique_ptr<httplib::Server> m_server;
    int m_port = 0;
    std::thread m_thread;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    // Empty: the system clock's time.
    std::string m_now = "2024-03-05T07:08:09Z";
    std::int64_t m_clockOffset = 0;
    bool m_recording = true;
    std::string m_config;
    std::map<std::string, Fault> m_faults;
    bool m_released = false;
    bool m_stopping = false;
    std::vector<Arrival> m_arrivals;
    std::vector<Login> m_logins;
    std::map<std::string, std::string> m_tokensByDevice;
    std::size_t m_answered = 0;
};

} // namespace zorva::gameserver
