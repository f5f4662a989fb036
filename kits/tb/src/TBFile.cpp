#include "tb/TBFile.h"

#include <cstdio>
#include <sys/stat.h>

namespace tb {

namespace {

class TBDiskFile : public TBFile {
public:
    explicit TBDiskFile(std::FILE* f) : f_(f) {}
    ~TBDiskFile() override { std::fclose(f_); }
    long Size() override {
        long pos = std::ftell(f_);
        std::fseek(f_, 0, SEEK_END);
        long size = std::ftell(f_);
        std::fseek(f_, pos, SEEK_SET);
        return size;
    }
    size_t Read(void* buf, size_t elemSize, size_t count) override { return std::fread(buf, elemSize, count, f_); }

private:
    std::FILE* f_;
};

TBFile::Opener& opener() {
    static TBFile::Opener o;
    return o;
}

}  // namespace

TBFile* TBFile::Open(const char* filename, TBFileMode mode) {
    if (!filename) return nullptr;
    if (opener()) return opener()(filename, mode);
    if (mode != MODE_READ) return nullptr;
    std::FILE* f = std::fopen(filename, "rb");
    if (!f) return nullptr;
    // A folder opens too, and then claims an endless size.
    struct stat info {};
    if (::fstat(::fileno(f), &info) != 0 || !S_ISREG(info.st_mode)) {
        std::fclose(f);
        return nullptr;
    }
    return new TBDiskFile(f);
}

void TBFile::SetOpener(Opener o) { opener() = std::move(o); }

bool TBFile::ReadAll(const char* filename, std::vector<char>& out) {
    std::unique_ptr<TBFile> f(Open(filename, MODE_READ));
    if (!f) return false;
    long size = f->Size();
    // No layout, skin, font or image the toolkit reads comes near this; a
    // larger size is a file that is not what it claims to be.
    constexpr long kMaxFileBytes = 256L << 20;
    if (size < 0 || size > kMaxFileBytes) return false;
    out.resize(static_cast<size_t>(size));
    size_t got = size ? f->Read(out.data(), 1, out.size()) : 0;
    out.resize(got);
    return true;
}

bool tb_resolve_data_path(const std::string& including_file, const std::string& relative, std::string& out) {
    if (relative.empty() || relative[0] == '/' || relative[0] == '\\') return false;
    if (relative.size() > 1 && relative[1] == ':') return false;
    std::string base;
    size_t slash = including_file.find_last_of('/');
    if (slash != std::string::npos) base = including_file.substr(0, slash + 1);
    // The host named the including file, so an absolute base is its choice;
    // only the data file's own part may not escape.
    bool absolute = !base.empty() && base[0] == '/';
    std::string joined = base + relative;
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= joined.size()) {
        size_t end = joined.find_first_of("/\\", start);
        if (end == std::string::npos) end = joined.size();
        std::string part = joined.substr(start, end - start);
        if (part == "..") {
            if (parts.empty()) return false;
            parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    if (parts.empty()) return false;
    out.clear();
    if (absolute) out += '/';
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) out += '/';
        out += parts[i];
    }
    return true;
}

}  // namespace tb
