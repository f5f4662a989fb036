/*
 * Checks zlib compression and its two ways back: zlibUncompress, which grows its output and
 * returns nothing on failure, and uncompressTo, which fills a buffer whose size must match
 * exactly. Round trips come first, then damaged streams, wrong sizes, an output cap and an empty
 * input. The last test makes allocations fail one after another, using the counters of
 * AllocationWatch, which are shared state and so have to be put back after each run.
 */
#include "engine/core/Compression.h"

#include <gtest/gtest.h>
#include <functional>
#include <new>
#include <string>
#include <tuple>

#include "tests/support/AllocationWatch.h"

namespace grelt::utils {
namespace {

// Repeatable bytes with some structure: i * 7 repeats every 256 bytes, and the shifted term
// changes the pattern every 32. At i = 33 the byte is 231 ^ 1 = 230.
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
    // Cutting a single byte removes only the end of the checksum that closes a zlib stream. All
    // the data may have been inflated by then, yet the result must still be a failure.
    for (std::size_t cut : {packed.size() - 1, packed.size() / 2, std::size_t{3}, std::size_t{1}}) {
        const Bytes shorter(packed.begin(), packed.begin() + static_cast<long>(cut));
        EXPECT_TRUE(zlibUncompress(shorter).empty()) << "cut to " << cut;
        Bytes out(input.size());
        EXPECT_FALSE(uncompressTo(out.data(), out.size(), shorter.data(), shorter.size())) << cut;
    }
    Bytes corrupt = packed;
    // XOR with a nonzero value always changes the byte, so the stream really differs. The damage
    // shows either as invalid deflate data or as a checksum mismatch.
    corrupt[corrupt.size() / 2] ^= 0x55;
    EXPECT_TRUE(zlibUncompress(corrupt).empty());
    EXPECT_TRUE(zlibUncompress({}).empty());
    const std::string text = "not a zlib stream at all";
    EXPECT_TRUE(zlibUncompress(Bytes(text.begin(), text.end())).empty());
}

TEST(Compression, UncompressToNeedsTheExactSize) {
    const Bytes input = sample(5000);
    const Bytes packed = zlibCompress(input);
    // One byte too many fails as well: the stream ends after 5000 bytes and would leave the last
    // of the 5001 unfilled.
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
    // The cap is inclusive. 4 MiB of zeros overrun a 1 MiB cap and give nothing, while a cap of
    // exactly 4 MiB lets them all through.
    EXPECT_TRUE(zlibUncompress(packed, 1 << 20).empty());
    EXPECT_EQ(zlibUncompress(packed, 4 << 20).size(), zeros.size());
}

TEST(Compression, EmptyInputCompressesToAValidStream) {
    const Bytes packed = zlibCompress({});
    ASSERT_FALSE(packed.empty());
    // An empty result alone does not tell a valid stream of no bytes from a failed one.
    EXPECT_TRUE(zlibUncompress(packed).empty());
}

// Memory running out as the output grows, wherever it does, is told as
// such and leaves no stream of zlib's open (LeakSanitizer holds the program
// to it).
TEST(Compression, RunningOutOfMemoryEndsTheStream) {
    if (!::test::kAllocationsWatched) GTEST_SKIP() << "allocations are not watched under this sanitizer";
    // Bytes that do not compress, so that the output grows in many steps.
    Bytes input(300000);
    // The xorshift generator needs a nonzero start, since a state of zero would stay zero and give
    // highly compressible input.
    std::uint32_t x = 2463534242u;
    for (std::uint8_t& byte : input) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        byte = static_cast<std::uint8_t>(x);
    }
    const Bytes packed = zlibCompress(input);
    ASSERT_FALSE(packed.empty());
    // Runs the work once without a limit and returns how many allocations it made, which sets the
    // range of the failure loop below.
    const auto allocationsOf = [](auto&& work) {
        ::test::AllocationWatch::count = 0;
        ::test::AllocationWatch::counting = true;
        work();
        ::test::AllocationWatch::counting = false;
        return ::test::AllocationWatch::count;
    };
    const auto compress = [&] { return zlibCompress(input); };
    const auto uncompress = [&] { return zlibUncompress(packed, 0); };
    for (const auto& [name, allocations, work] :
         {std::tuple<const char*, int, std::function<Bytes()>>{"compress", allocationsOf(compress), compress},
          {"uncompress", allocationsOf(uncompress), uncompress}}) {
        ASSERT_GT(allocations, 1) << name;
        // Each run is granted fewer allocations than the work needs, so every one must fail. With
        // 3 counted, the runs allow 0, 1 and 2, which puts the failure at each allocation in turn.
        for (int granted = 0; granted < allocations; ++granted) {
            SCOPED_TRACE(std::string(name) + " runs out after " + std::to_string(granted) + " allocations");
            bool ranOut = false;
            ::test::AllocationWatch::grants = granted;
            // The outcome is only noted here and checked once the limit is lifted, because a
            // failure message needs memory of its own. The trace text above is likewise built
            // before the limit applies.
            try {
                work();
            } catch (const std::bad_alloc&) {
                ranOut = true;
            }
            ::test::AllocationWatch::grants = -1;
            EXPECT_TRUE(ranOut);
        }
    }
}

} // namespace
} // namespace grelt::utils
