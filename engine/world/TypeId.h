#pragma once

#include <cstdint>

namespace grelt::utils {

// A stable, distinct id per type within one run: the address of a static
// that exists once per template instance.
template <class T>
std::uint64_t getTypeId() {
    static const char marker = 0;
    return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&marker));
}

}  // namespace grelt::utils
