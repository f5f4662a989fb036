/*
 * Gathers a tree's files into memory as name and content pairs, and puts finished archive bytes on
 * disk. The caller packs the pairs in between, so nothing here depends on the archive's format.
 * Both halves report failure by throwing.
 */
#include "tools/textpack/TextPacker.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <unistd.h>

#include "engine/core/FileSystemHelpers.h"

namespace zorva::textpack {

namespace fs = std::filesystem;

Files collectFiles(const fs::path& root, const std::vector<std::string>& folders) {
    Files files;
    for (const std::string& folder : folders) {
        if (!grelt::FileSystemHelpers::isSafeRelativePath(folder)) {
            throw std::runtime_error("not a folder inside the tree: " + folder);
        }
        const fs::path base = root / folder;
        if (!fs::is_directory(base)) throw std::runtime_error("no such folder: " + base.string());
        for (const auto& entry : fs::recursive_directory_iterator(base)) {
            if (!entry.is_regular_file()) continue;
            std::ifstream in(entry.path(), std::ios::binary);
            if (!in) throw std::runtime_error("cannot read " + entry.path().string());
            TextArchive::Bytes content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // Works on the path text alone: root "out" and entry "out/data/script/Boot.nut" give
            // "data/script/Boot.nut".
            files.emplace_back(entry.path().lexically_relative(root).generic_string(), std::move(content));
        }
    }
    // Directory iteration order is unspecified, so sort across all folders at once.
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return files;
}

void writeArchive(const fs::path& out, const TextArchive::Bytes& archive) {
    // Staying beside `out` keeps the rename on one file system; the process id keeps concurrent
    // runs apart.
    const fs::path temp = out.string() + ".tmp." + std::to_string(::getpid());
    {
        std::ofstream file(temp, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(archive.data()), static_cast<std::streamsize>(archive.size()));
        // Flushing here exposes a late write error, which the destructor would swallow.
        if (!file.flush()) {
            fs::remove(temp);
            throw std::runtime_error("cannot write " + temp.string());
        }
    }
    std::error_code ec;
    // The non-throwing overload leaves room to remove the temporary file first.
    fs::rename(temp, out, ec);
    if (ec) {
        fs::remove(temp);
        throw std::runtime_error("cannot write " + out.string() + ": " + ec.message());
    }
}

} // namespace zorva::textpack
