/*
 * Gives the progression code its clock arithmetic, one-time messages, access to the online
 * services and translated texts. progressServices() returns either the installed object or a
 * shared default one, so callers can use the result without a null check.
 */
#include "game/state/ProgressServices.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "engine/gui/GuiManager.h"
#include "game/app/GameServices.h"
#include "tb/TBLanguage.h"

namespace zorva {

namespace {
const ProgressServices kNoProgressServices;
} // namespace

std::optional<std::int64_t> ProgressServices::localDayStart(std::optional<std::int64_t> time, int hour, int minute,
                                                            int second) const {
    return localCalendarDayStart(time, hour, minute, second);
}

std::optional<std::int64_t> localCalendarDayStart(std::optional<std::int64_t> time, int hour, int minute, int second) {
    if (!time) return std::nullopt;
    const std::time_t moment = static_cast<std::time_t>(*time);
    std::tm local{};
    if (localtime_r(&moment, &local) == nullptr) return std::nullopt;
    // The date stays and just the time of day is replaced. mktime normalises values out of range,
    // so hour 24 with 0 minutes and 0 seconds gives midnight at the start of the next day.
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    // Let the time-zone rules decide whether daylight saving applies then.
    local.tm_isdst = -1;
    const std::time_t start = std::mktime(&local);
    if (start == static_cast<std::time_t>(-1)) return std::nullopt;
    return static_cast<std::int64_t>(start);
}

void ProgressServices::tellOnce(const char* topic, const std::string& line) const {
    // Compared by the topic's text, not by the pointer or the line: a second, different line under
    // a known topic is dropped.
    if (std::find(m_toldTopics.begin(), m_toldTopics.end(), topic) != m_toldTopics.end()) return;
    m_toldTopics.emplace_back(topic);
    std::fprintf(stderr, "%s\n", line.c_str());
}

const ProgressServices& progressServices() {
    const ProgressServices* installed = services().progress;
    return installed != nullptr ? *installed : kNoProgressServices;
}

} // namespace zorva

namespace zorva {

std::string guiText(std::uint32_t key) {
    const tb::TBLanguage* language = grelt::gui::getLanguage();
    if (language == nullptr) return std::string();
    // A key for which the lookup returns null gives an empty string, since a std::string must not
    // be built from null.
    const char* text = language->GetString(tb::TBID(key));
    return text ? std::string(text) : std::string();
}

} // namespace zorva
