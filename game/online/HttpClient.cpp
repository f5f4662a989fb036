/*
 * Turns a request into a session exchange, and the session's result into a response for the
 * completion. The completion runs with a null response when there is no request or the session
 * refuses to start.
 */
#include "game/online/HttpClient.h"

#include "os/Log.h"

namespace zorva {

HttpClient::HttpClient(os::HttpSession::Options options) : m_session(options) {}

HttpClient::~HttpClient() = default;

void HttpClient::send(const std::shared_ptr<HttpRequest>& request, Completion completion) {
    if (!request) {
        completion(nullptr);
        return;
    }
    os::HttpExchange exchange;
    exchange.url = request->url;
    // A method other than POST goes out as GET, and then without the request's body.
    exchange.method = request->method == HttpRequest::POST ? os::HttpExchange::Method::Post : os::HttpExchange::Method::Get;
    exchange.headers.assign(request->headers.begin(), request->headers.end());
    if (exchange.method == os::HttpExchange::Method::Post) {
        exchange.body = request->body;
    }
    // The completion is shared between the session (which may drop it unrun)
    // and the refusal path below.
    auto shared = std::make_shared<Completion>(std::move(completion));
    // The lambda holds the request, so it outlives the caller's own pointer and can be attached to
    // the response.
    const bool started = m_session.start(std::move(exchange), [request, shared](os::HttpResult result) {
        auto response = std::make_shared<HttpResponse>();
        response->error = result.error;
        response->status = result.status;
        response->errorText = std::move(result.errorText);
        if (!result.error) {
            response->body = std::move(result.body);
        }
        response->request = request;
        // An error with status 0 had no answer at all and is not logged here.
        if (response->error && response->status != 0) {
            os::log("Network error: failed to load " + os::HttpSession::redactedUrl(request->url));
        }
        (*shared)(std::move(response));
    });
    if (!started) {
        (*shared)(nullptr);
    }
}

} // namespace zorva
