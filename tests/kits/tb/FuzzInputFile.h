#pragma once
// For the GUI kit's fuzz targets: the toolkit reads the fuzz input under
// one file name, and every other file (images a skin names, a font's glyph
// strip) from disk.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <iterator>
#include <string>
#include <vector>

#include "tb/TBFile.h"

namespace tbtest {

class FuzzMemoryFile : public tb::TBFile {
public:
    FuzzMemoryFile(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    explicit FuzzMemoryFile(std::vector<uint8_t> owned) : owned_(std::move(owned)), data_(owned_.data()), size_(owned_.size()) {}
    long Size() override { return static_cast<long>(size_); }
    size_t Read(void* buf, size_t elem, size_t count) override {
        if (elem != 1) return 0;
        size_t n = count < size_ - pos_ ? count : size_ - pos_;
        if (n) std::memcpy(buf, data_ + pos_, n);
        pos_ += n;
        return n;
    }

private:
    std::vector<uint8_t> owned_;
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

// Installs the opener once; each run then points it at its input.
inline void ServeFuzzInputAs(const char* name, const uint8_t* data, size_t size) {
    static std::string served;
    static const uint8_t* input = nullptr;
    static size_t input_size = 0;
    static bool installed = [] {
        tb::TBFile::SetOpener([](const char* file, tb::TBFile::TBFileMode mode) -> tb::TBFile* {
            if (mode != tb::TBFile::MODE_READ) return nullptr;
            if (served == file) return new FuzzMemoryFile(input, input_size);
            std::error_code ec;
            if (!std::filesystem::is_regular_file(file, ec)) return nullptr;
            std::ifstream in(file, std::ios::binary);
            if (!in) return nullptr;
            return new FuzzMemoryFile(std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}));
        });
        return true;
    }();
    (void)installed;
    served = name;
    input = data;
    input_size = size;
}

}  // namespace tbtest
