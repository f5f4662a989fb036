#include "game/online/ServerTime.h"

#include "game/app/EventLog.h"
#include "game/app/GameServices.h"
#include "game/online/ServerAccessor.h"
#include "game/state/ProgressServices.h"

#include <chrono>
#include <ctime>
#include <new>
#include <string>

namespace zorva {
namespace {

std::int64_t systemMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace

ServerTime::ServerTime() : ServerTime(systemMicros) {}

ServerTime::ServerTime(Clock clock) : m_clock(std::move(clock)), m_self(std::make_shared<ServerTime*>(this)) {}

ServerTime::~ServerTime() = default;

void ServerTime::refresh() {
    if (m_refreshing) {
        return;
    }
    m_refreshing = true;
    m_serverTime.reset();
    m_receiptPoint = 0;
    m_requestPoint = m_clock();
    ServerAccessor* server = services().server;
    if (!server) {
        // Nobody to ask; the retry in update asks again later.
        m_refreshing = false;
        return;
    }
    try {
        if (!server->isLoggingIn()) {
            server->login();
        }
        std::weak_ptr<ServerTime*> self = m_self;
        server->getTime([self](const std::string& now) {
            if (const auto alive = self.lock()) {
                (*alive)->onTimeAnswer(now);
            }
        });
    } catch (const std::bad_alloc&) {
        // Not asked after all (no memory for the request): the retry in
        // update asks again, which a refresh left under way would stop.
        m_refreshing = false;
        throw;
    }
}

void ServerTime::onTimeAnswer(const std::string& text) {
    m_refreshing = false;
    if (const std::optional<std::int64_t> parsed = parseServerTime(text)) {
        m_serverTime = parsed;
        m_receiptPoint = m_clock();
        // A run's input can wait for the server's time before it asks for
        // what goes by it (the daily gift).
        if (EventLog* log = services().eventLog) log->write("server", "time " + std::to_string(*parsed));
    }
}

void ServerTime::reset() {
    m_serverTime.reset();
    m_receiptPoint = 0;
}

void ServerTime::update() {
    if (!m_serverTime && m_clock() - m_requestPoint >= kRetryMicros) {
        refresh();
    }
}

std::optional<std::int64_t> ServerTime::now() const {
    if (!m_serverTime) {
        return std::nullopt;
    }
    // Truncating toward zero: up to a second of local clock going back still
    // counts as no time elapsed.
    const std::int64_t elapsed = (m_clock() - m_receiptPoint) / 1'000'000;
    if (elapsed < 0) {
        return std::nullopt;
    }
    return *m_serverTime + elapsed;
}

std::optional<std::int64_t> ServerTime::getLocalDayStart(std::optional<std::int64_t> time, int hour, int minute,
                                                         int second) {
    return localCalendarDayStart(time, hour, minute, second);
}

std::optional<std::int64_t> ServerTime::localNow() {
    return systemMicros() / 1'000'000;
}

std::optional<std::int64_t> ServerTime::parseServerTime(const std::string& text) {
    if (text.empty()) {
        return std::nullopt;
    }
    std::tm fields{};
    if (!::strptime(text.c_str(), "%Y-%m-%dT%H:%M:%S", &fields)) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(::timegm(&fields));
}

} // namespace zorva
