// Replays fuzz inputs through LLVMFuzzerTestOneInput when the build has no
// libFuzzer: each argument is a file or a folder of files. The process fails
// (through the sanitizers or a crash) if any input misbehaves.
//
// Arguments before "--regressions" are seeds: inputs the target must accept
// past its reader's first checks. A seed for which the target returns -1
// (libFuzzer's mark for an input not worth keeping) is stale, since a corpus
// of such seeds only fuzzes the reader's header check; it fails the replay.
// Arguments after "--regressions" are inputs once found by fuzzing: only
// replayed, since many of them are meant to be refused at once.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

struct Replay {
    int count = 0;
    int failures = 0;
};

void replayFile(const std::filesystem::path& path, bool seed, Replay& replay) {
    ++replay.count;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        ++replay.failures;
        return;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const int result = LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    if (seed && result == -1) {
        std::fprintf(stderr, "stale seed: %s is refused at the reader's first checks\n", path.c_str());
        ++replay.failures;
    }
}

void replayArgument(const std::filesystem::path& arg, bool seed, Replay& replay) {
    if (!std::filesystem::is_directory(arg)) {
        replayFile(arg, seed, replay);
        return;
    }
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(arg))
        if (entry.is_regular_file()) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const auto& f : files) replayFile(f, seed, replay);
}

}  // namespace

int main(int argc, char** argv) {
    Replay replay;
    bool seeds = true;
    int seedCount = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--regressions") == 0) {
            seeds = false;
            continue;
        }
        const int before = replay.count;
        replayArgument(argv[i], seeds, replay);
        if (seeds) seedCount += replay.count - before;
    }
    if (seedCount == 0) {
        std::fprintf(stderr, "no seed inputs given\n");
        return 1;
    }
    std::printf("replayed %d inputs, %d of them seeds\n", replay.count, seedCount);
    return replay.failures == 0 ? 0 : 1;
}
