#include "game/app/GameServices.h"

#include <gtest/gtest.h>

namespace zorva {
namespace {

TEST(GameServices, EmptyUntilInstalledAndRestoredAfterScope) {
    EXPECT_EQ(services().eventBus, nullptr);
    GameServices outer;
    outer.database = reinterpret_cast<GameDatabase*>(&outer);
    {
        ScopedGameServices installOuter(outer);
        EXPECT_EQ(&services(), &outer);
        GameServices inner;
        {
            ScopedGameServices installInner(inner);
            EXPECT_EQ(&services(), &inner);
            EXPECT_EQ(services().database, nullptr);
        }
        EXPECT_EQ(&services(), &outer);
    }
    EXPECT_EQ(services().database, nullptr);
}

TEST(GameServices, InstallNullGivesTheEmptySet) {
    GameServices set;
    installGameServices(&set);
    EXPECT_EQ(&services(), &set);
    installGameServices(nullptr);
    EXPECT_NE(&services(), &set);
    EXPECT_EQ(services().controller, nullptr);
}

} // namespace
} // namespace zorva
