// Replays fuzz inputs through LLVMFuzzerTestOneInput when the build has no
// libFuzzer: each argument is a file or a folder of files. The process fails
// (through the sanitizers or a crash) if any input misbehaves.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {
int replayFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        return 1;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    return 0;
}
}  // namespace

int main(int argc, char** argv) {
    int failures = 0;
    int count = 0;
    for (int i = 1; i < argc; ++i) {
        std::filesystem::path arg(argv[i]);
        if (std::filesystem::is_directory(arg)) {
            std::vector<std::filesystem::path> files;
            for (const auto& entry : std::filesystem::recursive_directory_iterator(arg))
                if (entry.is_regular_file()) files.push_back(entry.path());
            std::sort(files.begin(), files.end());
            for (const auto& f : files) { failures += replayFile(f); ++count; }
        } else {
            failures += replayFile(arg);
            ++count;
        }
    }
    if (count == 0) {
        std::fprintf(stderr, "no fuzz inputs given\n");
        return 1;
    }
    std::printf("replayed %d inputs\n", count);
    return failures == 0 ? 0 : 1;
}
