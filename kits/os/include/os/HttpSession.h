#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace os {

// One HTTP exchange to make.
struct HttpExchange {
    enum class Method { Get, Post };

    std::string url;
    Method method = Method::Get;
    // Sent in this order; a name or value holding a line break or NUL makes
    // the exchange fail unsent, so that no text can add headers of its own.
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body; // sent with POST only
};

// What came back.
struct HttpResult {
    // True when the exchange failed (nothing came back, or the transfer broke
    // off) or the answer had no body.
    bool error = true;
    // The answer's status code; 0 when no answer arrived.
    int status = 0;
    // The body as received; empty when error is true.
    std::string body;
    // Why it failed, for diagnostics; "Empty server response" for an answer
    // without a body.
    std::string errorText;
};

// The URL session: one exchange at a time on one worker thread, over libcurl.
//
// Every exchange is bounded: a connection must be made within the connect
// time-out and the whole exchange finish within the total time-out, and an
// answer larger than the body cap is cut off as an error, so a hung or
// hostile server ends one exchange and never stalls the caller. Certificates
// and host names are checked; plain HTTP is refused except to this machine
// (localhost, 127.0.0.0/8, ::1); redirects are not followed; nothing about
// an exchange is logged.
class HttpSession {
public:
    struct Options {
        std::chrono::milliseconds connectTimeout{10'000};
        std::chrono::milliseconds totalTimeout{20'000};
        std::size_t maxBodyBytes = 1 << 20;
    };
    using Completion = std::function<void(HttpResult result)>;

    HttpSession();
    explicit HttpSession(Options options);
    // Abandons the exchange in flight at once (its completion never runs) and
    // joins the worker.
    ~HttpSession();
    HttpSession(const HttpSession&) = delete;
    HttpSession& operator=(const HttpSession&) = delete;

    // Starts the exchange; its completion runs once, on the worker thread.
    // The session is idle again before the completion runs, so a completion
    // may start the next exchange. False, with nothing started and the
    // completion dropped, while another exchange is running.
    bool start(HttpExchange exchange, Completion completion);
    bool busy() const;

    // Whether the URL's host is this machine: the only place plain HTTP may go.
    static bool isLoopbackUrl(const std::string& url);
    // Whether an exchange with the URL may go out at all: https to a host,
    // or http to this machine.
    static bool isPermittedUrl(const std::string& url);
    // The URL as a log line may show it: scheme, host, port and path, without
    // user, password, query or fragment.
    static std::string redactedUrl(const std::string& url);

private:
    struct Worker;
    std::unique_ptr<Worker> m_worker;
};

} // namespace os
