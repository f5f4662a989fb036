#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace zorva {

// A clock anchored on the game server's time: the server's answer, plus the
// local time elapsed since it arrived. The daily bonus and the daily quests
// read it to decide when a new day has begun; while no server time is held
// it gives no time at all, so moving the device clock never skips a day.
//
// Seconds are whole seconds since 1970-01-01 00:00:00 UTC; clock points are
// system-clock readings in microseconds. Main thread only; the answer
// arrives through the server client's pump (the installed game services'
// server).
class ServerTime {
public:
    // Microseconds since 1970 on the system clock.
    using Clock = std::function<std::int64_t()>;
    // A time request is repeated at most this often while no time is held.
    static constexpr std::int64_t kRetryMicros = 6'000'000;

    ServerTime();
    explicit ServerTime(Clock clock);
    ~ServerTime();
    ServerTime(const ServerTime&) = delete;
    ServerTime& operator=(const ServerTime&) = delete;

    // Unless a refresh is running: drops the held time, starts a login when
    // none is pending (so a failed login is tried again with each refresh)
    // and asks the server for the time, which goes out after that login.
    void refresh();
    // Drops the held time; a pending refresh still stores its answer.
    void reset();
    // Per frame: refreshes again once no time is held and the last refresh
    // started at least 6 s ago.
    void update();

    // The server time now, or nothing while none is held or while the local
    // clock stands more than a second before the moment the answer arrived.
    std::optional<std::int64_t> now() const;
    bool isRefreshing() const { return m_refreshing; }

    // The moment on the same local calendar day as `time` at the given time
    // of day, by the device's time zone and daylight-saving rules. Nothing
    // when no time is given.
    static std::optional<std::int64_t> getLocalDayStart(std::optional<std::int64_t> time, int hour, int minute,
                                                        int second);
    // The local system clock in whole seconds.
    static std::optional<std::int64_t> localNow();
    // "%Y-%m-%dT%H:%M:%S" read as UTC; what follows the seconds (a fraction,
    // "Z") is ignored. Nothing when the text does not fit.
    static std::optional<std::int64_t> parseServerTime(const std::string& text);

private:
    void onTimeAnswer(const std::string& text);

    Clock m_clock;
    std::optional<std::int64_t> m_serverTime;
    std::int64_t m_receiptPoint = 0;
    std::int64_t m_requestPoint = 0;
    bool m_refreshing = false;
    // Answers that arrive after this object is gone find it expired.
    std::shared_ptr<ServerTime*> m_self;
};

} // namespace zorva
