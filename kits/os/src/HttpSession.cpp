/*
 * Runs HTTP exchanges one at a time on a worker thread that lives as long as its session. start()
 * puts a job in the single pending slot and wakes run(), which hands it to perform() and then
 * calls the completion on the worker thread. perform() drives libcurl's multi interface in a loop,
 * so that the destructor can interrupt a transfer. The mutex guards the slot and the flags and is
 * never held during a transfer or a completion.
 */
#include "os/HttpSession.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <curl/curl.h>
#include <mutex>
#include <optional>
#include <thread>

namespace os {
namespace {

// libcurl's global set-up is not thread-safe on every build: done once, from
// the first session's constructor.
void initCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// A line break in a header would start another header, and a NUL would cut the line short in
// c_str(). The length 3 keeps the NUL in the searched set.
bool hasLineBreakOrNul(const std::string& text) {
    return text.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

// Nothing when the URL does not parse or lacks the part. With flags 0 libcurl demands a scheme, so
// a bare "host/path" gives nothing.
std::optional<std::string> urlPart(const std::string& url, CURLUPart part) {
    CURLU* handle = curl_url();
    if (!handle) {
        return std::nullopt;
    }
    std::optional<std::string> out;
    char* value = nullptr;
    if (curl_url_set(handle, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
        curl_url_get(handle, part, &value, 0) == CURLUE_OK && value) {
        out = value;
    }
    curl_free(value);
    curl_url_cleanup(handle);
    return out;
}

struct Transfer {
    std::string body;
    std::size_t cap = 0;
    bool tooLarge = false;
};

std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    // With a cap of 10 and 8 bytes held, 2 more fit, while 3 more make 11 and abort. libcurl then
    // reports a write error, so tooLarge keeps the real cause for perform().
    if (transfer->body.size() + n > transfer->cap) {
        transfer->tooLarge = true;
        return 0; // aborts the transfer
    }
    transfer->body.append(data, n);
    return n;
}

} // namespace

bool HttpSession::isLoopbackUrl(const std::string& url) {
    const std::optional<std::string> host = urlPart(url, CURLUPART_HOST);
    if (!host) {
        return false;
    }
    if (*host == "localhost" || *host == "[::1]") {
        return true;
    }
    // 127.0.0.0/8, written as a dotted quad.
    unsigned parts[4];
    char tail = 0;
    return std::sscanf(host->c_str(), "%u.%u.%u.%u%c", &parts[0], &parts[1], &parts[2], &parts[3], &tail) == 4 &&
           parts[0] == 127 && parts[1] < 256 && parts[2] < 256 && parts[3] < 256;
}

bool HttpSession::isPermittedUrl(const std::string& url) {
    const std::optional<std::string> scheme = urlPart(url, CURLUPART_SCHEME);
    const std::optional<std::string> host = urlPart(url, CURLUPART_HOST);
    if (!scheme || !host || host->empty()) {
        return false;
    }
    return *scheme == "https" || (*scheme == "http" && isLoopbackUrl(url));
}

std::string HttpSession::redactedUrl(const std::string& url) {
    CURLU* handle = curl_url();
    if (!handle) {
        return "(unknown URL)";
    }
    std::string out = "(malformed URL)";
    if (curl_url_set(handle, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
        curl_url_set(handle, CURLUPART_USER, nullptr, 0);
        curl_url_set(handle, CURLUPART_PASSWORD, nullptr, 0);
        curl_url_set(handle, CURLUPART_OPTIONS, nullptr, 0);
        curl_url_set(handle, CURLUPART_QUERY, nullptr, 0);
        curl_url_set(handle, CURLUPART_FRAGMENT, nullptr, 0);
        char* value = nullptr;
        if (curl_url_get(handle, CURLUPART_URL, &value, 0) == CURLUE_OK && value) {
            out = value;
        }
        curl_free(value);
    }
    curl_url_cleanup(handle);
    return out;
}

// Destroying it drops a waiting job and cuts off one in transfer, without calling the completion.
// A completion must not destroy it, as the worker thread would then join itself.
struct HttpSession::Worker {
    explicit Worker(Options o) : options(o), multi(curl_multi_init()) { thread = std::thread([this] { run(); }); }

    ~Worker() {
        {
            // Set under the lock, or run() could test the flag, miss the notification and then
            // sleep for good, leaving join() waiting.
            std::lock_guard lock(mutex);
            stopping = true;
        }
        stop.store(true);
        wake.notify_all();
        if (multi) {
            curl_multi_wakeup(multi);
        }
        thread.join();
        if (multi) {
            curl_multi_cleanup(multi);
        }
    }

    void run() {
        for (;;) {
            std::pair<HttpExchange, Completion> job;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [this] { return stopping || pending.has_value(); });
                if (stopping) {
                    return;
                }
                job = std::move(*pending);
                pending.reset();
            }
            std::optional<HttpResult> result = perform(job.first);
            if (!result) {
                return; // abandoned: the session is going away
            }
            {
                std::lock_guard lock(mutex);
                // Cleared before the completion runs, so that the completion may itself call
                // start(). A job accepted meanwhile waits in the slot until the completion
                // returns.
                running = false;
            }
            job.second(std::move(*result));
        }
    }

    // Nothing when the session stopped during the exchange.
    std::optional<HttpResult> perform(const HttpExchange& exchange) {
        HttpResult result;
        for (const auto& [name, value] : exchange.headers) {
            // Checked before the easy handle exists, so refusing needs no clean-up. A colon would
            // move the point where the name ends.
            if (name.empty() || hasLineBreakOrNul(name) || hasLineBreakOrNul(value) ||
                name.find(':') != std::string::npos) {
                result.errorText = "Refused a header that is not a single line";
                return result;
            }
        }
        if (!multi) {
            result.errorText = "No network session";
            return result;
        }
        CURL* easy = curl_easy_init();
        if (!easy) {
            result.errorText = "No network session";
            return result;
        }
        Transfer transfer;
        transfer.cap = options.maxBodyBytes;
        char errorBuffer[CURL_ERROR_SIZE] = "";
        curl_slist* headers = nullptr;
        for (const auto& [name, value] : exchange.headers) {
            // "Name;" is curl's way to send a header whose value is empty.
            const std::string line = value.empty() ? name + ";" : name + ": " + value;
            headers = curl_slist_append(headers, line.c_str());
        }
        const bool loopback = isLoopbackUrl(exchange.url);
        curl_easy_setopt(easy, CURLOPT_URL, exchange.url.c_str());
        // A plain http URL to another host fails inside libcurl, even if the caller never asked
        // isPermittedUrl().
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, loopback ? "http,https" : "https");
        if (loopback) {
            // A proxy from the environment must not carry traffic meant for
            // this machine.
            curl_easy_setopt(easy, CURLOPT_NOPROXY, "*");
        }
        // A redirect is returned as the answer, so the protocol and proxy choices above, made for
        // this URL, are never carried over to another.
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(easy, CURLOPT_VERBOSE, 0L);
        // Without this libcurl may use signals for name look-up time-outs, which does not work in
        // a program with several threads.
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connectTimeout.count()));
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(options.totalTimeout.count()));
        curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.maxBodyBytes));
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onBody);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer);
        if (exchange.method == HttpExchange::Method::Post) {
            curl_easy_setopt(easy, CURLOPT_POST, 1L);
            // The size has to come before COPYPOSTFIELDS, which copies that many bytes; otherwise
            // it would measure the body up to its first NUL.
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(exchange.body.size()));
            curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, exchange.body.c_str());
        } else {
            curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        }

        // Stays empty only when stop ended the loop. An exchange that finishes first still reaches
        // its completion, even with the destructor waiting.
        std::optional<CURLcode> done;
        if (curl_multi_add_handle(multi, easy) == CURLM_OK) {
            while (!done && !stop.load()) {
                int active = 0;
                curl_multi_perform(multi, &active);
                int queued = 0;
                while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
                    if (message->msg == CURLMSG_DONE && message->easy_handle == easy) {
                        done = message->data.result;
                    }
                }
                if (!done) {
                    // Woken early by data, by the time-outs' deadlines or by
                    // the destructor.
                    curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
                }
            }
            curl_multi_remove_handle(multi, easy);
        } else {
            done = CURLE_FAILED_INIT;
        }
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        curl_easy_cleanup(easy);
        curl_slist_free_all(headers);
        if (!done) {
            return std::nullopt;
        }

        result.status = static_cast<int>(status);
        if (*done != CURLE_OK) {
            // The size limit comes first, because curl's own text would speak only of a failed
            // write. Then the detailed buffer is preferred to the generic text.
            result.errorText = transfer.tooLarge || *done == CURLE_FILESIZE_EXCEEDED
                                   ? std::string("Answer larger than ") + std::to_string(options.maxBodyBytes) +
                                         " bytes"
                               : errorBuffer[0] ? std::string(errorBuffer)
                                                : std::string(curl_easy_strerror(*done));
        } else if (!transfer.body.empty()) {
            // Success means a body arrived, whatever the status: a 404 with a page has error false
            // and status 404, while a 204 ends up below as an empty response.
            result.error = false;
            result.body = std::move(transfer.body);
        } else {
            result.errorText = "Empty server response";
        }
        return result;
    }

    const Options options;
    CURLM* const multi;
    std::atomic<bool> stop{false};
    mutable std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    // True from start() until the exchange ends, which is why pending never holds a job when
    // start() fills it.
    bool running = false;
    std::optional<std::pair<HttpExchange, Completion>> pending;
    std::thread thread;
};

HttpSession::HttpSession() : HttpSession(Options{}) {}

HttpSession::HttpSession(Options options) {
    initCurlOnce();
    m_worker = std::make_unique<Worker>(options);
}

HttpSession::~HttpSession() = default;

// False when an exchange is in progress; the completion is then dropped uncalled. True means
// accepted, and the outcome arrives on the worker thread.
bool HttpSession::start(HttpExchange exchange, Completion completion) {
    {
        std::lock_guard lock(m_worker->mutex);
        if (m_worker->running) {
            return false;
        }
        m_worker->running = true;
        m_worker->pending.emplace(std::move(exchange), std::move(completion));
    }
    m_worker->wake.notify_one();
    return true;
}

bool HttpSession::busy() const {
    std::lock_guard lock(m_worker->mutex);
    return m_worker->running;
}

} // namespace os
