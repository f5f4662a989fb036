/*
 * Opens files of the application bundle through the C stdio library. PlatformFile::open resolves
 * the path, turns away what is not a regular file, measures the size and hands the FILE to a
 * StdioPlatformFile, which closes it in its destructor. The size is taken once; reads and seeks
 * share the one position of the FILE.
 */
#include "engine/platform/PlatformFile.h"

#include "engine/platform/Platform.h"

#include <cstdio>
#include <sys/stat.h>

namespace grelt {
namespace {

class StdioPlatformFile final : public PlatformFile {
public:
    StdioPlatformFile(std::FILE* file, std::size_t size) : m_file(file), m_size(size) {}
    ~StdioPlatformFile() override { std::fclose(m_file); }

    std::size_t getSize() const override { return m_size; }
    std::int64_t tell() const override { return std::ftell(m_file); }

    bool seek(std::int32_t offset, int origin) override {
        // Origin values can't go straight to fseek: End is 1 and Current is 2 here, while SEEK_CUR
        // is usually 1 and SEEK_END 2.
        int whence = 0;
        switch (origin) {
        case Start:
            whence = SEEK_SET;
            break;
        case End:
            whence = SEEK_END;
            break;
        case Current:
            whence = SEEK_CUR;
            break;
        default:
            return false;
        }
        return std::fseek(m_file, offset, whence) == 0;
    }

    std::size_t read(void* destination, std::size_t count) override {
        if (!destination || count == 0) {
            return 0;
        }
        return std::fread(destination, 1, count, m_file);
    }

private:
    std::FILE* m_file;
    std::size_t m_size;
};

bool isRegularFile(const std::filesystem::path& path) {
    // stat follows symbolic links, so a link to a regular file passes and a directory does not.
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

std::unique_ptr<PlatformFile> PlatformFile::open(std::string_view path) {
    const auto full = platform::resolveBundlePath(path);
    if (!full || !isRegularFile(*full)) {
        return nullptr;
    }
    std::FILE* file = std::fopen(full->c_str(), "rb");
    if (!file) {
        return nullptr;
    }
    std::size_t size = 0;
    if (std::fseek(file, 0, SEEK_END) == 0) {
        const long end = std::ftell(file);
        // ftell gives -1 on failure, which becomes size 0 rather than a huge unsigned number.
        size = end > 0 ? static_cast<std::size_t>(end) : 0;
    }
    // Measuring left the position at the end; without this the first read would return 0 bytes.
    std::fseek(file, 0, SEEK_SET);
    return std::make_unique<StdioPlatformFile>(file, size);
}

bool PlatformFile::exists(std::string_view path) {
    const auto full = platform::resolveBundlePath(path);
    return full && isRegularFile(*full);
}

} // namespace grelt
