// Any record file found in the defaults folder, under any key, reads back
// as exactly its bytes or, over the size cap, not at all; and what a key
// stores stays inside the folder and reads back the same.
//
// Input: one byte n, then n bytes of key, then the record's bytes. Keys too
// long for a file name are refused at once.
#include "os/UserDefaults.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const fs::path& folder() {
    static const fs::path made = [] {
        std::string pattern = (fs::temp_directory_path() / "grelt-defaults-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(folder(), ec);
        });
        return fs::path(pattern);
    }();
    return made;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || data[0] > os::UserDefaults::kMaxKeyBytes || size < 1u + data[0]) {
        return -1;
    }
    const std::string_view key(reinterpret_cast<const char*>(data + 1), data[0]);
    const std::vector<std::uint8_t> record(data + 1 + data[0], data + size);
    os::UserDefaults defaults(folder());

    // Planted by something else, byte for byte.
    {
        std::ofstream out(folder() / os::UserDefaults::fileNameForKey(key), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(record.data()), static_cast<std::streamsize>(record.size()));
    }
    const auto planted = defaults.dataForKey(key);
    const bool fits = record.size() <= os::UserDefaults::kMaxRecordBytes;
    if (fits ? planted != record : planted.has_value()) {
        std::abort();
    }

    // Stored through the defaults.
    if (!defaults.removeObjectForKey(key) || defaults.setData(key, record) != fits ||
        (fits && defaults.dataForKey(key) != record)) {
        std::abort();
    }
    for (const auto& entry : fs::directory_iterator(folder())) {
        if (entry.path().filename().string()[0] == '.') std::abort();  // a temporary file left behind
    }
    defaults.removeObjectForKey(key);
    return 0;
}
