/*
 * Checks sqstd::formatString against tables of format strings, arguments and expected text.
 * VectorArgs supplies the arguments: the formatter asks it for argument n as an integer, number or
 * string, and a false answer is what leads to the "expected for the specified format" errors.
 * Successful cases compare the output, failing ones the error message.
 */
#include "kits/squirrel/stdlib/Format.h"

#include <cstdint>

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace {

using Arg = std::variant<std::int64_t, double, std::string>;

// Converts like the machine does: integers and floats convert to each other,
// only strings are strings.
class VectorArgs : public sqstd::FormatArguments {
public:
    explicit VectorArgs(std::vector<Arg> a) : args_(std::move(a)) {}
    std::size_t count() const override { return args_.size(); }
    // n is not range-checked here or in the two methods below, so the caller has to keep it under
    // count().
    bool integer(std::size_t n, std::int64_t& out) override {
        if (auto* i = std::get_if<std::int64_t>(&args_[n])) { out = *i; return true; }
        // The cast drops the fraction, which is why %d prints 2 for 2.9.
        if (auto* f = std::get_if<double>(&args_[n])) { out = static_cast<std::int64_t>(*f); return true; }
        return false;
    }
    bool number(std::size_t n, double& out) override {
        if (auto* i = std::get_if<std::int64_t>(&args_[n])) { out = static_cast<double>(*i); return true; }
        if (auto* f = std::get_if<double>(&args_[n])) { out = *f; return true; }
        return false;
    }
    bool string(std::size_t n, std::string& out) override {
        if (auto* s = std::get_if<std::string>(&args_[n])) { out = *s; return true; }
        return false;
    }

private:
    std::vector<Arg> args_;
};

// `expected` holds the formatted output in Conversions and the error message in Errors.
struct Case {
    const char* format;
    std::vector<Arg> args;
    const char* expected;
};

// Padding counts the sign and zeros go after it, so %05d turns -42 into -0042. The 9000000000 and
// INT64_MIN rows need the full 64-bit value to get through, and the "no conversions" row shows
// that a surplus argument is ignored.
TEST(Format, Conversions) {
    const std::vector<Case> cases = {
        {"%s %d 0x%02X\n", {std::string("this is a test :"), std::int64_t{123}, std::int64_t{10}},
         "this is a test : 123 0x0A\n"},
        {"%i|%5d|%-5d|%05d|%+d", {std::int64_t{1}, std::int64_t{42}, std::int64_t{42}, std::int64_t{-42}, std::int64_t{7}},
         "1|   42|42   |-0042|+7"},
        {"%x %X %o %#x", {std::int64_t{255}, std::int64_t{255}, std::int64_t{8}, std::int64_t{16}}, "ff FF 10 0x10"},
        {"%d", {std::int64_t{9000000000}}, "9000000000"},
        {"%d|%i|%d", {std::int64_t{INT64_MIN}, std::int64_t{-5}, std::int64_t{0}}, "-9223372036854775808|-5|0"},
        {"%c%c", {std::int64_t{72}, std::int64_t{105}}, "Hi"},
        {"%f %.2f %8.3f", {1.5, 3.14159, 2.0}, "1.500000 3.14    2.000"},
        {"%g %g %e", {0.5, 1e20, 12345.678}, "0.5 1e+20 1.234568e+04"},
        {"%d %f", {2.9, std::int64_t{2}}, "2 2.000000"},
        {"[%5s][%-5s][%.2s]", {std::string("ab"), std::string("ab"), std::string("abcdef")}, "[   ab][ab   ][ab]"},
        {"100%%", {}, "100%"},
        {"no conversions", {std::int64_t{1}}, "no conversions"},
    };
    for (const auto& c : cases) {
        VectorArgs args(c.args);
        std::string out, error;
        ASSERT_TRUE(sqstd::formatString(c.format, args, out, error)) << c.format << ": " << error;
        EXPECT_EQ(out, c.expected) << c.format;
    }
}

TEST(Format, FieldsLongerThanAnyBufferAreWrittenInFull) {
    // widths and precisions stop at two digits, but 1e30 at 99 decimals still
    // outgrows the one-shot buffer
    VectorArgs args({std::int64_t{-7}, 1e30, std::string("end")});
    std::string out, error;
    ASSERT_TRUE(sqstd::formatString("%99d|%.99f|%s", args, out, error)) << error;
    // -7 takes two of the 99 columns, leaving 97 spaces. The digits after the leading 1 are not
    // all zero because 1e30 has no exact double; the nearest one is printed in full, making that
    // field 31 + 1 + 99 = 131 characters.
    EXPECT_EQ(out, std::string(97, ' ') + "-7|1000000000000000019884624838656." + std::string(99, '0') + "|end");
}

TEST(Format, EmbeddedZeroBytesSurvive) {
    // The explicit length 3 keeps the bytes after the zero, since building the string from a plain
    // literal would stop at "a".
    VectorArgs args({std::string("a\0b", 3)});
    std::string out, error;
    ASSERT_TRUE(sqstd::formatString("<%s>", args, out, error));
    EXPECT_EQ(out, std::string("<a\0b>", 5));
}

// Widths and precisions of 100 are the first refused, as 99 still works in the test above;
// "%5.100f" shows that the precision is checked after a valid width too.
TEST(Format, Errors) {
    const std::vector<Case> cases = {
        {"%d", {}, "not enough paramters for the given format string"},
        {"%d", {std::string("x")}, "integer expected for the specified format"},
        {"%f", {std::string("x")}, "float expected for the specified format"},
        {"%s", {std::int64_t{1}}, "string expected for the specified format"},
        {"%q", {std::int64_t{1}}, "invalid format"},
        {"abc%", {std::int64_t{1}}, "invalid format"},
        {"%100d", {std::int64_t{1}}, "width format too long"},
        {"%.100f", {1.0}, "precision format too long"},
        {"%5.100f", {1.0}, "precision format too long"},
    };
    for (const auto& c : cases) {
        VectorArgs args(c.args);
        std::string out, error;
        EXPECT_FALSE(sqstd::formatString(c.format, args, out, error)) << c.format;
        EXPECT_EQ(error, c.expected) << c.format;
    }
}

}  // namespace
