#pragma once

#include <chrono>
#include <thread>

#include "tools/gameserver/LoopbackGameServer.h"
#include "game/online/ServerAccessor.h"

namespace zorva::test {

using gameserver::LoopbackGameServer;

inline constexpr const char* kOnlineTestKey = "TestFleetLedger::BeaconRelayIndex::LoopbackSignalPath";
inline constexpr const char* kOnlineTestDevice = "0F4C2A77-1D5B-4C3E-9A8B-7E6D5C4B3A21";

// How long anything that answers at once on a quiet machine is waited for
// before a test gives up on it: a busy or slow machine (sanitizers, a
// loaded CI runner) may take many times longer, and only a fault takes this
// long.
inline constexpr std::chrono::minutes kOnlinePatience{2};

// A client of the loopback server with fixed device facts. Its time-outs
// are bounded but generous, so that an answer is never given up on only
// because the machine is busy; a test of the time-out itself passes a short
// one for a server that never answers.
inline ServerAccessor::Settings onlineSettings(const std::string& serverUrl,
                                               std::chrono::milliseconds totalTimeout = kOnlinePatience) {
    ServerAccessor::Settings settings;
    settings.serverUrl = serverUrl;
    settings.signingKey = kOnlineTestKey;
    settings.vendorId = [] { return std::string(kOnlineTestDevice); };
    settings.deviceModel = [] { return std::string("x86_64"); };
    settings.transport.connectTimeout = kOnlinePatience;
    settings.transport.totalTimeout = totalTimeout;
    return settings;
}

// Runs the client's per-frame pump until the condition holds; false when it
// still does not after the limit. Yields between frames, never sleeps: the
// transport works on its own thread meanwhile.
template <class Condition>
bool pumpUntil(ServerAccessor& client, Condition condition, std::chrono::seconds limit = kOnlinePatience) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        client.onUpdate();
        std::this_thread::yield();
    }
    return true;
}

} // namespace zorva::test

#include <filesystem>
#include <unistd.h>

#include "os/Profile.h"

namespace zorva::test {

// Points the profile (saves, vendor id, Game Center record) at a fresh
// temporary folder for one test and puts the old one back after.
class ScopedProfileFolder {
public:
    ScopedProfileFolder() : m_previous(os::profileFolder()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "zorva-online-XXXXXX").string();
        if (::mkdtemp(pattern.data())) {
            m_folder = pattern;
        }
        os::setProfileFolder(m_folder);
    }
    ~ScopedProfileFolder() {
        os::setProfileFolder(m_previous);
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
    }
    ScopedProfileFolder(const ScopedProfileFolder&) = delete;
    ScopedProfileFolder& operator=(const ScopedProfileFolder&) = delete;
    const std::filesystem::path& folder() const { return m_folder; }

private:
    std::filesystem::path m_previous;
    std::filesystem::path m_folder;
};

} // namespace zorva::test
