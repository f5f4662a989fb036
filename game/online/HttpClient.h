#pragma once

#include <functional>
#include <memory>

#include "game/online/HttpRequest.h"
#include "os/HttpSession.h"

namespace zorva {

// The transport of the game-server client: one exchange at a time over the
// platform's URL session. Completions run on the session's worker thread,
// never on the caller's.
class HttpClient {
public:
    using Completion = std::function<void(std::shared_ptr<HttpResponse>)>;

    explicit HttpClient(os::HttpSession::Options options = {});
    // Abandons the exchange in flight; its completion never runs.
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Starts the exchange; the completion runs once with the response. A send
    // while the previous exchange is still running, or of no request, is
    // refused: the completion runs at once, here, with no response.
    // An exchange that failed after an answer had begun writes one diagnostic
    // line naming the URL (never a header or a body).
    void send(const std::shared_ptr<HttpRequest>& request, Completion completion);

private:
    os::HttpSession m_session;
};

} // namespace zorva
