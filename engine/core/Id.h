#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace grelt {

// A 32-bit hashed name. Only the hash is kept; the text is gone.
//
// The hash is FNV-1a with one twist that saved games and data files depend
// on: every byte is sign-extended to 32 bits before the xor, so bytes above
// 0x7F give other values than textbook FNV-1a. Hashing stops at the first NUL.
class Id {
public:
    static constexpr std::uint32_t kEmptyValue = 0x811C9DC5u;

    constexpr Id() noexcept = default;
    constexpr Id(const char* text) noexcept // NOLINT: implicit on purpose, Id("name") is the common spelling
        : m_id(hash(text ? std::string_view(text) : std::string_view())) {}
    constexpr explicit Id(std::string_view text) noexcept : m_id(hash(text)) {}
    explicit Id(const std::string& text) noexcept : m_id(hash(std::string_view(text))) {}

    // The Id whose value is already known (read back from saved data).
    static constexpr Id fromValue(std::uint32_t value) noexcept {
        Id id;
        id.m_id = value;
        return id;
    }

    // Reads the decimal text form like a stream extraction: leading blanks
    // skipped, stops at the first non-digit; value 0 when no number is there.
    static Id fromString(std::string_view text);

    constexpr bool empty() const noexcept { return m_id == kEmptyValue; }
    constexpr std::uint32_t getId() const noexcept { return m_id; }

    // Decimal text form of the value, e.g. "2166136261" for the empty Id.
    std::string toString() const;

    static constexpr std::uint32_t hash(std::string_view text) noexcept {
        std::uint32_t h = kEmptyValue;
        for (char c : text) {
            if (c == '\0') {
                break;
            }
            h ^= static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(c)));
            h *= 16777619u;
        }
        return h;
    }

    friend constexpr bool operator==(Id a, Id b) noexcept { return a.m_id == b.m_id; }
    friend constexpr auto operator<=>(Id a, Id b) noexcept { return a.m_id <=> b.m_id; }

private:
    std::uint32_t m_id = kEmptyValue;
};

} // namespace grelt

template <>
struct std::hash<grelt::Id> {
    std::size_t operator()(grelt::Id id) const noexcept { return id.getId(); }
};
