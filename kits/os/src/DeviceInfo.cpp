/*
 * Describes the device by its model, its thread count and an id that stays the same between runs.
 * A model set by the program wins over the machine name the system gives, and a mutex guards it
 * between threads. The id comes from the user defaults; a new one is made and stored only when no
 * valid one is there.
 */
#include "os/DeviceInfo.h"

#include "os/UserDefaults.h"

#include <array>
#include <cctype>
#include <mutex>
#include <random>
#include <sys/utsname.h>
#include <thread>

namespace os {
namespace {

std::mutex g_mutex;
std::optional<std::string> g_model;

} // namespace

std::string DeviceInfo::modelIdentifier() {
    {
        std::lock_guard lock(g_mutex);
        if (g_model) {
            return *g_model;
        }
    }
    utsname name{};
    if (uname(&name) != 0) {
        return "unknown";
    }
    return name.machine;
}

void DeviceInfo::setModelIdentifier(std::optional<std::string> model) {
    std::lock_guard lock(g_mutex);
    g_model = std::move(model);
}

unsigned DeviceInfo::hardwareThreads() {
    const unsigned n = std::thread::hardware_concurrency();
    // The library answers 0 when it cannot tell; callers get at least one.
    return n == 0 ? 1 : n;
}

bool DeviceInfo::isVendorId(const std::string& text) {
    if (text.size() != 36) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The dashes of the 8-4-4-4-12 form. Elsewhere only digits and capitals A to F pass, which
        // is how vendorId writes them.
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        const char c = text[i];
        if (dash ? c != '-' : !(std::isdigit(static_cast<unsigned char>(c)) || (c >= 'A' && c <= 'F'))) {
            return false;
        }
    }
    return true;
}

std::string DeviceInfo::vendorId() {
    UserDefaults defaults = UserDefaults::standard();
    if (auto stored = defaults.dataForKey(kVendorIdKey)) {
        std::string text(stored->begin(), stored->end());
        if (isVendorId(text)) {
            return text;
        }
    }
    std::random_device entropy;
    std::array<std::uint8_t, 16> bytes{};
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
        const std::uint32_t word = entropy();
        for (std::size_t k = 0; k < 4; ++k) {
            bytes[i + k] = static_cast<std::uint8_t>(word >> (8 * k));
        }
    }
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40); // version 4: random
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80); // RFC 4122 variant
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // At two digits a byte, dashes before bytes 4, 6, 8 and 10 land at positions 8, 13, 18 and
        // 23, where isVendorId looks for them.
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            text += '-';
        }
        text += kHex[bytes[i] >> 4];
        text += kHex[bytes[i] & 0xF];
    }
    // An id that cannot be kept would change with every run, and the server
    // would take each run for a new device: better none at all.
    const std::vector<std::uint8_t> record(text.begin(), text.end());
    return defaults.setData(kVendorIdKey, record) ? text : std::string();
}

} // namespace os
