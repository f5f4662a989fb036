/*
 * Ties the game's id constants to the texts that name them. One table pairs constants with texts,
 * and the tests walk it to compare each constant with an id built at run time and to look for
 * clashes between values. Compile-time checks cover use in constant expressions. An id missing
 * from the table is not tested, so a new constant needs its own row.
 */
#include "game/app/GlobalIds.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace zorva {
namespace {

// The text is stored separately because it cannot be derived from the constant's name: LANG_EN is
// "en", and letter case differs between the groups.
struct Named {
    grelt::Id id;
    const char* text;
};

// Every id of the game with the text that data files and scripts write.
const Named kAll[] = {
    {MAIN_MENU, "main_menu"}, {ASSET_LOADING_SCENE, "asset_loading_scene"}, {HANGAR, "hangar"},
    {GALAXY_MAP, "galaxy_map"}, {DEBUG_VIEWER, "debug_viewer"}, {DEBUG_TEST_SCENE, "debug_test_scene"},
    {DEBUG_TIER_SCENE, "debug_tier_scene"}, {LEVEL, "level"}, {MISSION_COMPLETE_SCENE, "mission_complete_scene"},
    {LEVEL_EDITOR_SCENE, "level_editor_scene"},
    {SS_FLAMY, "ss_flamy"}, {SS_COLD, "ss_cold"}, {SS_BIG_PLANET, "ss_big_planet"}, {SS_FOGGY, "ss_foggy"},
    {SS_CLOUDY, "ss_cloudy"}, {SS_DAAR, "ss_daar"}, {SS_NEXT, "ss_next"},
    {ENTITY_NAME_MINING_PORTAL, "entity_name_mining_portal"}, {ENTITY_NAME_PLAYER, "entity_name_player"},
    {LANG_EN, "en"}, {LANG_RU, "ru"}, {LANG_JA, "ja"}, {LANG_KR, "kr"},
    {NPC_TAG, "NPC_TAG"}, {NPC_ENEMY_TAG, "NPC_ENEMY_TAG"}, {NPC_TRANSPORT_SUPPORT_TAG, "NPC_TRANSPORT_SUPPORT_TAG"},
    {NPC_FREEHUNT_ELITE, "NPC_FREEHUNT_ELITE"}, {BEACON_TAG, "BEACON_TAG"}, {BEACON_TAG_2, "BEACON_TAG_2"},
    {WAYPOINT_TAG, "WAYPOINT_TAG"}, {BEACON_PORTAL_TAG, "BEACON_PORTAL_TAG"}, {INTEL_TAG, "INTEL_TAG"},
    {EXPLORATION_CONTAINER_TAG, "EXPLORATION_CONTAINER_TAG"},
    {EXPLORATION_CONTAINER_HIGHLIGHTED_TAG, "EXPLORATION_CONTAINER_HIGHLIGHTED_TAG"},
    {NPC_TEAM_PLAYER, "NPC_TEAM_PLAYER"}, {NPC_TEAM_ENEMY, "NPC_TEAM_ENEMY"}, {PLAYER_TAG, "PLAYER_TAG"},
    {OBSTACLE_TAG, "OBSTACLE_TAG"}, {FATAL_OBSTACLE_TAG, "FATAL_OBSTACLE_TAG"},
    {ASTEROID_WITH_ORE_TAG, "ASTEROID_WITH_ORE_TAG"}, {ASTEROID_TAG, "ASTEROID_TAG"}, {ORE_BUNCH_TAG, "ORE_BUNCH_TAG"},
    {EXPLOSION_DEBRIS, "EXPLOSION_DEBRIS"}, {POWERUP_TAG, "POWERUP_TAG"}, {HEALTH_BOX_TAG, "HEALTH_BOX_TAG"},
    {PORTAL_TAG, "PORTAL_TAG"}, {MINING_PORTAL_TAG, "MINING_PORTAL_TAG"},
};

// Usable where the compiler needs a value, before any code runs.
static_assert(LEVEL == grelt::Id("level"));
// Both empty() and the constant must be usable in a constant expression, otherwise this does not
// compile.
static_assert(!MAIN_MENU.empty());

TEST(GlobalIds, EachEqualsTheIdMadeFromItsTextAtRunTime) {
    for (const Named& named : kAll) {
        // Going through std::string makes the id from run-time text, the way a name read from a
        // file arrives. If the two ways disagreed, such a name would no longer match its constant.
        EXPECT_EQ(named.id, grelt::Id(std::string(named.text))) << named.text;
    }
}

TEST(GlobalIds, NoTwoTextsShareAnId) {
    std::set<std::uint32_t> values;
    // Compares the 32-bit values, so two different texts that happen to share a value are caught
    // as well. Listing one text twice would also make the set smaller than the table.
    for (const Named& named : kAll) values.insert(named.id.getId());
    EXPECT_EQ(values.size(), std::size(kAll));
}

} // namespace
} // namespace zorva
