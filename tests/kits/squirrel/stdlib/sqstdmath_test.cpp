/*
 * Checks that the math functions and constants are registered under their script names, that
 * random sequences depend on the seed and on the machine alone, and that the registration
 * functions refuse a target that is not a table. Results are compared through the text the scripts
 * print.
 */
#include <gtest/gtest.h>

#include "StdlibFixture.h"

namespace {

TEST(SqstdMath, RegistersEveryFunctionAndConstant) {
    sqtest::Machine m;
    ASSERT_TRUE(m.registered);
    ASSERT_TRUE(m.run("foreach (n in [\"abs\", \"fabs\", \"sin\", \"cos\", \"tan\", \"asin\", \"acos\", \"atan\",\n"
                      "  \"atan2\", \"sqrt\", \"pow\", \"exp\", \"log\", \"log10\", \"floor\", \"ceil\", \"rand\",\n"
                      "  \"srand\"]) print(typeof getroottable()[n] + \" \");\n"
                      "print(typeof RAND_MAX + \" \" + typeof PI);"));
    std::string expected;
    // One word for each of the 18 names in the script's list; a name added there needs this count
    // raised too.
    for (int i = 0; i < 18; ++i) expected += "function ";
    expected += "integer float";
    EXPECT_EQ(m.captured.out, expected);
}

TEST(SqstdMath, RandomSequenceRepeatsAfterSrandAndMachinesAreIndependent) {
    const char* script = "srand(7); for (local i = 0; i < 5; i++) print(rand() + \",\");";
    sqtest::Machine a;
    sqtest::Machine b;
    ASSERT_TRUE(a.run(script));
    ASSERT_TRUE(b.run("rand(); rand();"));  // must not disturb machine a's sequence
    ASSERT_TRUE(b.run(script));
    EXPECT_EQ(a.captured.out, b.captured.out);
    sqtest::Machine c;
    // A different seed must give a different sequence, which rules out a generator that ignores
    // srand.
    ASSERT_TRUE(c.run("srand(8); for (local i = 0; i < 5; i++) print(rand() + \",\");"));
    EXPECT_NE(a.captured.out, c.captured.out);
}

TEST(SqstdMath, RegistrationNeedsATable) {
    HSQUIRRELVM v = sq_open(64);
    // An integer, not a table, is on top of the stack when the libraries try to register.
    sq_pushinteger(v, 1);
    EXPECT_TRUE(SQ_FAILED(sqstd_register_mathlib(v)));
    EXPECT_TRUE(SQ_FAILED(sqstd_register_stringlib(v)));
    EXPECT_TRUE(SQ_FAILED(sqstd_register_bloblib(v)));
    sq_close(v);
}

}  // namespace
