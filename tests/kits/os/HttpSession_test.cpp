#include "os/HttpSession.h"

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace os {
namespace {

using namespace std::chrono_literals;

// A plain-HTTP server on 127.0.0.1 with a few fixed routes.
class HttpSessionServer {
public:
    HttpSessionServer() {
        server.Get("/hello", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("hello", "text/plain");
        });
        server.Get("/empty", [](const httplib::Request&, httplib::Response& res) { res.status = 200; });
        server.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("{\"error\":\"no such thing\"}", "application/json");
        });
        server.Get("/big", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(4096, 'x'), "text/plain");
        });
        server.Get("/hang", [this](const httplib::Request&, httplib::Response& res) {
            std::unique_lock lock(mutex);
            released.wait(lock, [this] { return release; });
            res.set_content("late", "text/plain");
        });
        server.Post("/echo", [this](const httplib::Request& req, httplib::Response& res) {
            {
                std::lock_guard lock(mutex);
                lastAuthorization = req.get_header_value("Authorization");
                lastContentType = req.get_header_value("content-type");
                ++posts;
            }
            res.set_content(req.body, "application/json");
        });
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        // stop() only ends a server that is already running: one destroyed
        // right after construction would otherwise never stop listening.
        while (port > 0 && !server.is_running()) {
            std::this_thread::yield();
        }
    }
    ~HttpSessionServer() {
        {
            std::lock_guard lock(mutex);
            release = true;
        }
        released.notify_all();
        server.stop();
        thread.join();
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }

    httplib::Server server;
    int port = 0;
    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
    std::string lastAuthorization;
    std::string lastContentType;
    int posts = 0;
    std::thread thread;
};

// How long an exchange with the server on this machine is waited for before
// the test gives up on it: a busy or slow machine may take many times what
// a quiet one does, and only a fault takes this long.
constexpr auto kPatience = std::chrono::minutes(2);

HttpResult exchangeWith(HttpSession& session, HttpExchange exchange) {
    std::promise<HttpResult> promise;
    auto future = promise.get_future();
    EXPECT_TRUE(session.start(std::move(exchange), [&](HttpResult r) { promise.set_value(std::move(r)); }));
    EXPECT_EQ(future.wait_for(kPatience), std::future_status::ready);
    return future.get();
}

HttpExchange getOf(const std::string& url) {
    HttpExchange exchange;
    exchange.url = url;
    return exchange;
}

TEST(HttpSession, AnswersCarryStatusBodyOrTheReasonForFailure) {
    HttpSessionServer server;
    HttpSession::Options options;
    options.maxBodyBytes = 1024;
    HttpSession session(options);
    struct Case {
        std::string path;
        bool error;
        int status;
        std::string body;
        std::string errorText; // a prefix
    };
    const Case cases[] = {
        {"/hello", false, 200, "hello", ""},
        {"/missing", false, 404, "{\"error\":\"no such thing\"}", ""},
        {"/empty", true, 200, "", "Empty server response"},
        {"/big", true, 200, "", "Answer larger than 1024 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const HttpResult result = exchangeWith(session, getOf(server.url(c.path)));
        EXPECT_EQ(result.error, c.error);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.body, c.body);
        EXPECT_EQ(result.errorText.substr(0, c.errorText.size()), c.errorText);
    }
}

TEST(HttpSession, PostsTheBodyWithTheGivenHeaders) {
    HttpSessionServer server;
    HttpSession session;
    HttpExchange exchange;
    exchange.url = server.url("/echo");
    exchange.method = HttpExchange::Method::Post;
    exchange.headers = {{"content-type", "application/json"}, {"Authorization", "Bearer abc.def"}};
    exchange.body = "{\n  \"JWT\" : \"x\"\n}";
    const HttpResult result = exchangeWith(session, exchange);
    EXPECT_FALSE(result.error);
    EXPECT_EQ(result.body, exchange.body);
    std::lock_guard lock(server.mutex);
    EXPECT_EQ(server.lastAuthorization, "Bearer abc.def");
    EXPECT_EQ(server.lastContentType, "application/json");
}

TEST(HttpSession, HeadersThatWouldSplitIntoMoreLinesAreNeverSent) {
    HttpSessionServer server;
    HttpSession session;
    for (const auto& header : std::vector<std::pair<std::string, std::string>>{
             {"Authorization", "Bearer x\r\nX-Admin: 1"}, {"Bad\nName", "v"}, {"Colon:Name", "v"}}) {
        HttpExchange exchange;
        exchange.url = server.url("/echo");
        exchange.method = HttpExchange::Method::Post;
        exchange.headers = {header};
        exchange.body = "{}";
        const HttpResult result = exchangeWith(session, exchange);
        EXPECT_TRUE(result.error);
        EXPECT_EQ(result.status, 0);
    }
    std::lock_guard lock(server.mutex);
    EXPECT_EQ(server.posts, 0);
}

TEST(HttpSession, PlainHttpGoesNowhereButThisMachine) {
    HttpSession session;
    const HttpResult result = exchangeWith(session, getOf("http://example.invalid/api/client/time"));
    EXPECT_TRUE(result.error);
    EXPECT_EQ(result.status, 0);
    EXPECT_FALSE(result.errorText.empty());
}

TEST(HttpSession, AHungServerEndsInTheTotalTimeOut) {
    HttpSessionServer server;
    HttpSession::Options options;
    options.totalTimeout = 300ms;
    HttpSession session(options);
    const HttpResult result = exchangeWith(session, getOf(server.url("/hang")));
    EXPECT_TRUE(result.error);
    EXPECT_FALSE(result.errorText.empty());
    // The session is free for the next exchange.
    EXPECT_FALSE(session.busy());
}

TEST(HttpSession, ARefusedConnectionIsAnErrorWithoutStatus) {
    // A port that was free a moment ago and that nothing listens on.
    const int socketFd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(socketFd, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    ASSERT_EQ(::bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(::getsockname(socketFd, reinterpret_cast<sockaddr*>(&address), &length), 0);
    ::close(socketFd);
    const int port = ntohs(address.sin_port);
    HttpSession session;
    const HttpResult result = exchangeWith(session, getOf("http://127.0.0.1:" + std::to_string(port) + "/time"));
    EXPECT_TRUE(result.error);
    EXPECT_EQ(result.status, 0);
}

TEST(HttpSession, OneExchangeAtATimeAndACompletionMayStartTheNext) {
    HttpSessionServer server;
    HttpSession session;
    std::promise<HttpResult> second;
    auto secondDone = second.get_future();
    ASSERT_TRUE(session.start(getOf(server.url("/hello")), [&](HttpResult) {
        EXPECT_TRUE(session.start(getOf(server.url("/missing")),
                                  [&](HttpResult r) { second.set_value(std::move(r)); }));
    }));
    EXPECT_FALSE(session.start(getOf(server.url("/hello")), [](HttpResult) { ADD_FAILURE() << "busy: never runs"; }));
    ASSERT_EQ(secondDone.wait_for(kPatience), std::future_status::ready);
    EXPECT_EQ(secondDone.get().status, 404);
}

TEST(HttpSession, DestroyingTheSessionAbandonsAHungExchangeAtOnce) {
    HttpSessionServer server;
    bool called = false;
    {
        HttpSession session;
        ASSERT_TRUE(session.start(getOf(server.url("/hang")), [&](HttpResult) { called = true; }));
    }
    EXPECT_FALSE(called);
}

TEST(HttpSession, LoopbackPermittedAndRedactedUrls) {
    const std::pair<const char*, bool> loopback[] = {
        {"http://127.0.0.1:8080/api/client/", true}, {"http://127.3.2.1/", true},
        {"http://localhost/", true},                 {"http://[::1]:99/", true},
        {"http://128.0.0.1/", false},                {"https://games.example.com/", false},
        {"http://127.0.0.1.example.com/", false},    {"not a url", false},
    };
    for (const auto& [url, expected] : loopback) {
        EXPECT_EQ(HttpSession::isLoopbackUrl(url), expected) << url;
    }
    const std::pair<const char*, bool> permitted[] = {
        {"https://games.example.com/api/", true}, {"HTTPS://games.example.com", true},
        {"http://127.0.0.1:8080/", true},         {"http://localhost/", true},
        {"http://games.example.com/", false},     {"ftp://games.example.com/", false},
        {"notaurl", false},                       {"https://", false},
        {"file:///etc/passwd", false},            {"", false},
    };
    for (const auto& [url, expected] : permitted) {
        EXPECT_EQ(HttpSession::isPermittedUrl(url), expected) << url;
    }
    EXPECT_EQ(HttpSession::redactedUrl("https://user:secret@games.example.com:8443/api/client/time?k=v#f"),
              "https://games.example.com:8443/api/client/time");
}

} // namespace
} // namespace os
