/*
 * Runs endsWith over a table of text, suffix and expected answer, covering case, length and null
 * pointers.
 */
#include "engine/core/StringUtils.h"

#include <gtest/gtest.h>

namespace grelt::utils {
namespace {

struct EndsCase {
    const char* text;
    const char* suffix;
    bool expected;
};

class EndsWith : public ::testing::TestWithParam<EndsCase> {};

TEST_P(EndsWith, Table) {
    EXPECT_EQ(endsWith(GetParam().text, GetParam().suffix), GetParam().expected);
}

// The suffix longer than its text must give false without reading before the start. An empty
// suffix ends any real string, even an empty one, but a null on either side gives false, so null
// is not treated as "".
INSTANTIATE_TEST_SUITE_P(Table, EndsWith,
                         ::testing::Values(EndsCase{"data/objects/stuff/ring.mesh", ".mesh", true},
                                           EndsCase{"data/objects/stuff/ring.mesh", ".texture", false},
                                           EndsCase{"a.mesh", "long.suffix.mesh", false},
                                           EndsCase{"ring.MESH", ".mesh", false}, EndsCase{"x", "", true},
                                           EndsCase{"", "", true}, EndsCase{nullptr, "", false},
                                           EndsCase{"x", nullptr, false}));

} // namespace
} // namespace grelt::utils
