#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace tb {

// A 32-bit key made from text. The hash is FNV-1a with every byte
// sign-extended before the xor, so it matches the engine's own ids and a
// language key, a widget id and an engine id made from one text agree.
// A default-constructed TBID is 0 ("no id"); the hash of "" is 0x811C9DC5.
class TBID {
public:
    constexpr TBID(uint32_t value = 0) : id(value) {}
    constexpr TBID(int value) : id(static_cast<uint32_t>(value)) {}
    TBID(const char* text) : id(text ? Hash(text) : 0) {}
    TBID(const std::string& text) : id(Hash(text)) {}

    static constexpr uint32_t Hash(std::string_view text) {
        uint32_t h = 0x811C9DC5u;
        for (char c : text) {
            h ^= static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c)));
            h *= 16777619u;
        }
        return h;
    }

    void Set(uint32_t value) { id = value; }
    void Set(const char* text) { id = text ? Hash(text) : 0; }
    constexpr operator uint32_t() const { return id; }
    constexpr bool operator==(const TBID& o) const { return id == o.id; }
    constexpr bool operator!=(const TBID& o) const { return id != o.id; }

    uint32_t id;
};

}  // namespace tb

template <>
struct std::hash<tb::TBID> {
    size_t operator()(const tb::TBID& v) const noexcept { return v.id; }
};
