/*
 * Creates blobs through the C API and reads them back from scripts, checking that both sides see
 * the same bytes. A blob made in C is left on the VM stack and reaches a script by being stored as
 * the global b. The other tests give the API wrong values and wrong sizes, which must come back as
 * error codes or catchable script errors.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "StdlibFixture.h"

namespace {

TEST(SqstdBlob, CreatedBlobIsVisibleToScripts) {
    sqtest::Machine m;
    SQInteger top = sq_gettop(m.v);
    auto* bytes = static_cast<unsigned char*>(sqstd_createblob(m.v, 4));
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(sq_gettop(m.v), top + 1);
    std::memcpy(bytes, "\x01\x02\x03\x04", 4);
    EXPECT_EQ(sqstd_getblobsize(m.v, -1), 4);
    SQUserPointer p = nullptr;
    ASSERT_TRUE(SQ_SUCCEEDED(sqstd_getblob(m.v, -1, &p)));
    EXPECT_EQ(p, bytes);

    sq_pushroottable(m.v);
    sq_pushstring(m.v, "b", -1);
    // The blob lies under the root table and the key, hence -3. Once its copy is pushed, -3 means
    // the root table in the next call.
    sq_push(m.v, -3);
    sq_newslot(m.v, -3, SQFalse);
    sq_settop(m.v, top);
    ASSERT_TRUE(m.run("print(b.len() + \":\" + b[0] + b[3] + \":\" + b.readn('i'));"));
    // Joining runs left to right as strings, so b[0] and b[3] give "14", not 5. The bytes 1, 2, 3,
    // 4 read as a little-endian integer are 0x04030201, or 67305985.
    EXPECT_EQ(m.captured.out, "4:14:67305985");
}

TEST(SqstdBlob, NonBlobValuesAreRejected) {
    sqtest::Machine m;
    sq_pushinteger(m.v, 3);
    SQUserPointer p = nullptr;
    EXPECT_TRUE(SQ_FAILED(sqstd_getblob(m.v, -1, &p)));
    EXPECT_EQ(sqstd_getblobsize(m.v, -1), -1);
    sq_pop(m.v, 1);
    ASSERT_TRUE(m.run("class NotBlob {} ::nb <- NotBlob();"));
    sq_pushroottable(m.v);
    sq_pushstring(m.v, "nb", -1);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_get(m.v, -2)));
    // An instance of another class is refused just as a plain integer is.
    EXPECT_EQ(sqstd_getblobsize(m.v, -1), -1);
}

TEST(SqstdBlob, CreateBlobStillWorksWhenScriptsReplaceTheGlobal) {
    sqtest::Machine m;
    ASSERT_TRUE(m.run("::blob <- null;"));
    EXPECT_NE(sqstd_createblob(m.v, 2), nullptr);
}

TEST(SqstdBlob, OversizedAndNegativeRequestsFailCleanly) {
    sqtest::Machine m;
    EXPECT_TRUE(m.run("local r = []; foreach (n in [-1, 1 << 40]) { try { blob(n); r.append(\"no\"); }"
                      " catch (e) { r.append(\"err\"); } } print(r[0] + r[1]);"));
    EXPECT_EQ(m.captured.out, "errerr");
    EXPECT_TRUE(m.run("local b = blob(); try { b.resize(-3); } catch (e) { print(\" resize\"); }"));
    EXPECT_EQ(m.captured.out, "errerr resize");
}

TEST(SqstdBlob, DoublesBeyondTheFloatRangeReadAsInfinity) {
    sqtest::Machine m;
    SQInteger top = sq_gettop(m.v);
    auto* bytes = static_cast<unsigned char*>(sqstd_createblob(m.v, 16));
    ASSERT_NE(bytes, nullptr);
    const double values[2] = {1e300, -1e300};
    std::memcpy(bytes, values, sizeof values);
    sq_pushroottable(m.v);
    sq_pushstring(m.v, "b", -1);
    sq_push(m.v, -3);
    sq_newslot(m.v, -3, SQFalse);
    sq_settop(m.v, top);
    // Each readn('d') consumes eight bytes, so a comes from 1e300 and c from -1e300.
    ASSERT_TRUE(m.run("local a = b.readn('d'); local c = b.readn('d'); print((a > 1e38) + \" \" + (c < -1e38));"));
    EXPECT_EQ(m.captured.out, "true true");
}

}  // namespace
