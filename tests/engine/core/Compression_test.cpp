#include "engine/core/Compression.h"

#include <gtest/gtest.h>
#include <functional>
#include <new>
#include <random>
#include <string>

#include "tests/support/AllocationWatch.h"

namespace grelt::utils {
namespace {

Bytes sample(std::size_t n) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) {
        b[i] = static_cast<std::uint8_t>((i * 7) ^ (i >> 5));
    }
    return b;
}

class CompressionRoundTrip : public ::testing::TestWithParam<std::size_t> {};

TEST_P(CompressionRoundTrip, GivesTheInputBack) {
    const Bytes input = sample(GetParam());
    const Bytes packed = zlibCompress(input);
    ASSERT_GE(packed.size(), 2u);
    EXPECT_EQ(packed[0], 0x78) << "zlib framing, not raw deflate or gzip";
    EXPECT_EQ(packed[1], 0xDA) << "level 9";
    EXPECT_EQ(zlibUncompress(packed), input);
    Bytes out(input.size());
    EXPECT_TRUE(uncompressTo(out.data(), out.size(), packed.data(), packed.size()) || input.empty());
    EXPECT_EQ(out, input);
}

// Sizes around the 32768-byte step.
INSTANTIATE_TEST_SUITE_P(Sizes, CompressionRoundTrip, ::testing::Values(1, 100, 32767, 32768, 32769, 300000));

TEST(Compression, TruncatedOrCorruptStreamFailsCleanly) {
    const Bytes input = sample(100000);
    const Bytes packed = zlibCompress(input);
    for (std::size_t cut : {packed.size() - 1, packed.size() / 2, std::size_t{3}, std::size_t{1}}) {
        const Bytes shorter(packed.begin(), packed.begin() + static_cast<long>(cut));
        EXPECT_TRUE(zlibUncompress(shorter).empty()) << "cut to " << cut;
        Bytes out(input.size());
        EXPECT_FALSE(uncompressTo(out.data(), out.size(), shorter.data(), shorter.size())) << cut;
    }
    Bytes corrupt = packed;
    corrupt[corrupt.size() / 2] ^= 0x55;
    EXPECT_TRUE(zlibUncompress(corrupt).empty());
    EXPECT_TRUE(zlibUncompress({}).empty());
    const std::string text = "not a zlib stream at all";
    EXPECT_TRUE(zlibUncompress(Bytes(text.begin(), text.end())).empty());
}

TEST(Compression, UncompressToNeedsTheExactSize) {
    const Bytes input = sample(5000);
    const Bytes packed = zlibCompress(input);
    Bytes bigger(input.size() + 1);
    EXPECT_FALSE(uncompressTo(bigger.data(), bigger.size(), packed.data(), packed.size()));
    Bytes smaller(input.size() - 1);
    EXPECT_FALSE(uncompressTo(smaller.data(), smaller.size(), packed.data(), packed.size()));
    EXPECT_FALSE(uncompressTo(nullptr, 10, packed.data(), packed.size()));
}

TEST(Compression, OutputCapStopsABomb) {
    const Bytes zeros(4 << 20, 0);
    const Bytes packed = zlibCompress(zeros);
    EXPECT_LT(packed.size(), 10000u);
    EXPECT_TRUE(zlibUncompress(packed, 1 << 20).empty());
    EXPECT_EQ(zlibUncompress(packed, 4 << 20).size(), zeros.size());
}

TEST(Compression, EmptyInputCompressesToAValidStream) {
    const Bytes packed = zlibCompress({});
    ASSERT_FALSE(packed.empty());
    EXPECT_TRUE(zlibUncompress(packed).empty());
}

// Output that finds no memory to grow into, at its first step or any later
// one, throws std::bad_alloc: out of memory is never a stream that failed,
// and the stream's own buffers go with it (the leak checker of a sanitizer
// build would name them).
TEST(Compression, OutputThatFindsNoMemoryThrowsAndKeepsNothing) {
    if (!::test::kAllocationsWatched) GTEST_SKIP() << "allocations are not watched under this sanitizer";
    Bytes noise(300000);
    std::mt19937 draws(7);
    for (std::uint8_t& byte : noise) byte = static_cast<std::uint8_t>(draws());
    const Bytes packed = zlibCompress(noise);
    const auto failsUntilItFits = [](const char* what, const std::function<Bytes()>& work, const Bytes& whole) {
        for (int granted = 0;; ++granted) {
            SCOPED_TRACE(std::string(what) + " with " + std::to_string(granted) + " allocations granted");
            ::test::AllocationWatch::grants = granted;
            Bytes out;
            bool threw = false;
            try {
                out = work();
            } catch (const std::bad_alloc&) {
                threw = true;
            }
            ::test::AllocationWatch::grants = -1;
            if (!threw) {
                EXPECT_EQ(out, whole);
                EXPECT_GT(granted, 2) << "the output grows in steps";
                return;
            }
        }
    };
    failsUntilItFits("compressing", [&] { return zlibCompress(noise); }, packed);
    failsUntilItFits("uncompressing", [&] { return zlibUncompress(packed); }, noise);
}

} // namespace
} // namespace grelt::utils
