/*
 * Turns each reported happening into one text line on an output stream and then passes it to the
 * listener. Typed events are first put into words by textOf, then take the same path through write
 * as direct calls. Times are differences between the frame clock and the start mark that
 * sceneShown resets.
 */
#include "game/app/EventLog.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <cxxabi.h>
#include <fstream>

#include "engine/controller/EngineController.h"
#include "engine/core/Timer.h"

namespace zorva {

std::unique_ptr<EventLog> EventLog::open(const std::string& path, std::string& error) {
    auto file = std::make_unique<std::ofstream>(path, std::ios::binary | std::ios::trunc);
    if (!*file) {
        error = "cannot write " + path + (errno != 0 ? std::string(": ") + std::strerror(errno) : std::string());
        return nullptr;
    }
    auto log = std::make_unique<EventLog>(*file);
    // The log already points at this stream; moving the unique_ptr leaves the stream object where
    // it is, so that pointer stays valid.
    log->m_file = std::move(file);
    return log;
}

EventLog::EventLog(std::ostream& out) : m_out(&out), m_sceneStartMicros(frameClockMicros()) {}

EventLog::~EventLog() = default;

std::int64_t EventLog::frameClockMicros() {
    return grelt::svc().isInitialized() ? grelt::svc().timer().getFrameClockMicros() : 0;
}

void EventLog::sceneShown(std::string_view name) {
    // Reset before writing, so the scene's own line reads 0.000.
    m_sceneStartMicros = frameClockMicros();
    write("scene", name);
}

double EventLog::secondsInScene() const {
    return static_cast<double>(frameClockMicros() - m_sceneStartMicros) / 1e6;
}

void EventLog::write(std::string_view kind, std::string_view details) {
    char head[64];
    std::snprintf(head, sizeof head, "%lld %.3f ", static_cast<long long>(m_frame), secondsInScene());
    std::string line(head);
    const std::size_t kindAt = line.size();
    line.append(kind);
    if (!details.empty()) {
        line.push_back(' ');
        for (const char c : details) line.push_back(c == '\n' || c == '\r' ? ' ' : c);
    }
    line.push_back('\n');
    m_out->write(line.data(), static_cast<std::streamsize>(line.size()));
    m_out->flush();
    // For "121 0.050 event X" kindAt is 10 and the listener gets "event X", without the line
    // break. The view is into a local string, so it must be copied to outlive the call.
    if (m_listener) m_listener(std::string_view(line).substr(kindAt, line.size() - kindAt - 1));
}

bool EventLog::good() const { return m_out->good(); }

std::string EventLog::textOf(const std::type_info& type, const void* event) const {
    if (const auto found = m_texts.find(std::type_index(type)); found != m_texts.end()) {
        return found->second(event);
    }
    int status = 0;
    // The demangler allocates its result with malloc, hence free as the deleter.
    const std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                           &std::free);
    return status == 0 && name != nullptr ? std::string(name.get()) : std::string(type.name());
}

} // namespace zorva
