#pragma once
// printf-style formatting for the string library's `format`, kept apart from
// the machine so it can be tested on its own. Arguments are fetched one at a
// time through FormatArguments, which converts them as each conversion asks.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace sqstd {

class FormatArguments {
public:
    virtual ~FormatArguments() = default;
    virtual std::size_t count() const = 0;
    // Each returns false when argument `n` has no acceptable type.
    virtual bool integer(std::size_t n, std::int64_t& out) = 0;
    virtual bool number(std::size_t n, double& out) = 0;
    virtual bool string(std::size_t n, std::string& out) = 0;
};

// Appends the formatted text to `out`; on failure returns false with the
// error text the script sees.
bool formatString(std::string_view format, FormatArguments& args, std::string& out, std::string& error);

}  // namespace sqstd
