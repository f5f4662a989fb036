// soundgen ROOT: writes the sample tree's sounds under ROOT (the folder that
// holds data/), then the stamp file ROOT/data/audio/.generated.
#include "tools/soundgen/SoundGenerator.h"

#include <cstdio>
#include <fstream>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: soundgen ROOT\n");
        return 2;
    }
    const std::filesystem::path root = argv[1];
    std::string error;
    if (!soundgen::writeSampleSounds(root, error)) {
        std::fprintf(stderr, "soundgen: %s\n", error.c_str());
        return 1;
    }
    std::ofstream stamp(root / "data/audio/.generated", std::ios::trunc);
    stamp << soundgen::sampleSounds().size() << " sounds\n";
    return stamp ? 0 : 1;
}
