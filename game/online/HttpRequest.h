#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace zorva {

struct HttpResponse;

// One request of the game-server client, always held by shared ownership.
struct HttpRequest {
    static constexpr std::int32_t GET = 0;
    static constexpr std::int32_t POST = 1;

    // The whole address: the server's base URL and the exchange's path.
    std::string url;
    std::int32_t method = GET;
    // Sent in name order.
    std::map<std::string, std::string> headers;
    std::string body; // empty for GET
    // Runs once, on the main thread, when the answer is taken from the
    // client's answer queue.
    std::function<void(const std::shared_ptr<HttpResponse>&)> callback;
};

// What the transport brought back for one request.
struct HttpResponse {
    // True when the exchange failed (no answer, a broken transfer, or an
    // answer without a body).
    bool error = true;
    // The answer's status code; 0 when there was no answer.
    std::int32_t status = 0;
    // The body as received; set only when error is false.
    std::string body;
    std::string errorText;
    std::shared_ptr<HttpRequest> request;
};

} // namespace zorva
