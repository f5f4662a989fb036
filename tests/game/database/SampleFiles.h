// The sample tree's files as the game database's fuzz targets read them:
// once, from the repository root, where ctest and scripts/fuzz run them.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace zorva::testing {

inline const std::string& sampleFile(const std::string& path) {
    static std::map<std::string, std::string> files;
    auto found = files.find(path);
    if (found == files.end()) {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "%s: not found; run from the repository root\n", path.c_str());
            std::abort();
        }
        found = files.emplace(path, std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()))
                    .first;
    }
    return found->second;
}

} // namespace zorva::testing
