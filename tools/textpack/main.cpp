// textpack: packs the game's text files into the archive the game reads.
//   textpack [--key-file FILE] OUT ROOT FOLDER...
// packs every file under ROOT/FOLDER (for each FOLDER) under its path
// relative to ROOT, e.g. "data/script/Boot.nut". The key is the build's
// archive key unless FILE holds another (its first 16 bytes, exactly 16
// before any line break). The key is never printed.
#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/textpack/TextPacker.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string key = zorva::TextArchive::buildKey();
    if (args.size() >= 2 && args[0] == "--key-file") {
        std::ifstream in(args[1], std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        if (!in.good() && !in.eof()) text.clear();
        if (text.size() != zorva::TextArchive::kKeyBytes) {
            std::fprintf(stderr, "textpack: %s: the key file must hold 16 bytes\n", args[1].c_str());
            return 2;
        }
        key = text;
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: textpack [--key-file FILE] OUT ROOT FOLDER...\n");
        return 2;
    }
    try {
        const auto files = zorva::textpack::collectFiles(args[1], std::vector<std::string>(args.begin() + 2, args.end()));
        zorva::textpack::writeArchive(args[0], zorva::TextArchive::pack(files, key));
        std::printf("textpack: %zu files into %s\n", files.size(), args[0].c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "textpack: %s\n", e.what());
        return 1;
    }
    return 0;
}
