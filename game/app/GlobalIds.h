#pragma once

#include "engine/core/Id.h"

// The ids the game compares data against: scenes, solar systems, two
// well-known entities, the GUI languages, the tags of level entities and the
// meshes more than one part of the game spawns.
// Each is the Id of the text data files and scripts write (every tag's text
// is its own name). The hash is computed by the compiler, so these are
// ready before any static object of the game is built and can be used by
// other constants (type infos, tables) without an initialisation order.
namespace zorva {

// Scenes.
inline constexpr grelt::Id MAIN_MENU{"main_menu"};
inline constexpr grelt::Id ASSET_LOADING_SCENE{"asset_loading_scene"};
inline constexpr grelt::Id HANGAR{"hangar"};
inline constexpr grelt::Id GALAXY_MAP{"galaxy_map"};
inline constexpr grelt::Id DEBUG_VIEWER{"debug_viewer"};
inline constexpr grelt::Id DEBUG_TEST_SCENE{"debug_test_scene"};
inline constexpr grelt::Id DEBUG_TIER_SCENE{"debug_tier_scene"};
inline constexpr grelt::Id LEVEL{"level"};
inline constexpr grelt::Id MISSION_COMPLETE_SCENE{"mission_complete_scene"};
// No scene is built for it; the factory refuses it like any unknown id.
inline constexpr grelt::Id LEVEL_EDITOR_SCENE{"level_editor_scene"};

// Solar systems of the galaxy map.
inline constexpr grelt::Id SS_FLAMY{"ss_flamy"};
inline constexpr grelt::Id SS_COLD{"ss_cold"};
inline constexpr grelt::Id SS_BIG_PLANET{"ss_big_planet"};
inline constexpr grelt::Id SS_FOGGY{"ss_foggy"};
inline constexpr grelt::Id SS_CLOUDY{"ss_cloudy"};
inline constexpr grelt::Id SS_DAAR{"ss_daar"};
inline constexpr grelt::Id SS_NEXT{"ss_next"};

// Entity names.
inline constexpr grelt::Id ENTITY_NAME_MINING_PORTAL{"entity_name_mining_portal"};
// Every look-up of the player's ship entity goes by this name.
inline constexpr grelt::Id ENTITY_NAME_PLAYER{"entity_name_player"};

// GUI languages (the saved game's language setting).
inline constexpr grelt::Id LANG_EN{"en"};
inline constexpr grelt::Id LANG_RU{"ru"};
inline constexpr grelt::Id LANG_JA{"ja"};
inline constexpr grelt::Id LANG_KR{"kr"};

// Tags of level entities.
inline constexpr grelt::Id NPC_TAG{"NPC_TAG"};
inline constexpr grelt::Id NPC_ENEMY_TAG{"NPC_ENEMY_TAG"};
inline constexpr grelt::Id NPC_TRANSPORT_SUPPORT_TAG{"NPC_TRANSPORT_SUPPORT_TAG"};
inline constexpr grelt::Id NPC_FREEHUNT_ELITE{"NPC_FREEHUNT_ELITE"};
inline constexpr grelt::Id BEACON_TAG{"BEACON_TAG"};
inline constexpr grelt::Id BEACON_TAG_2{"BEACON_TAG_2"};
inline constexpr grelt::Id WAYPOINT_TAG{"WAYPOINT_TAG"};
inline constexpr grelt::Id BEACON_PORTAL_TAG{"BEACON_PORTAL_TAG"};
inline constexpr grelt::Id INTEL_TAG{"INTEL_TAG"};
inline constexpr grelt::Id EXPLORATION_CONTAINER_TAG{"EXPLORATION_CONTAINER_TAG"};
inline constexpr grelt::Id EXPLORATION_CONTAINER_HIGHLIGHTED_TAG{"EXPLORATION_CONTAINER_HIGHLIGHTED_TAG"};
inline constexpr grelt::Id NPC_TEAM_PLAYER{"NPC_TEAM_PLAYER"};
inline constexpr grelt::Id NPC_TEAM_ENEMY{"NPC_TEAM_ENEMY"};
inline constexpr grelt::Id PLAYER_TAG{"PLAYER_TAG"};
inline constexpr grelt::Id OBSTACLE_TAG{"OBSTACLE_TAG"};
inline constexpr grelt::Id FATAL_OBSTACLE_TAG{"FATAL_OBSTACLE_TAG"};
inline constexpr grelt::Id ASTEROID_WITH_ORE_TAG{"ASTEROID_WITH_ORE_TAG"};
inline constexpr grelt::Id ASTEROID_TAG{"ASTEROID_TAG"};
inline constexpr grelt::Id ORE_BUNCH_TAG{"ORE_BUNCH_TAG"};
inline constexpr grelt::Id EXPLOSION_DEBRIS{"EXPLOSION_DEBRIS"};
inline constexpr grelt::Id POWERUP_TAG{"POWERUP_TAG"};
inline constexpr grelt::Id HEALTH_BOX_TAG{"HEALTH_BOX_TAG"};
inline constexpr grelt::Id PORTAL_TAG{"PORTAL_TAG"};
inline constexpr grelt::Id MINING_PORTAL_TAG{"MINING_PORTAL_TAG"};

// The micro-asteroid meshes: ore bunches and the debris of broken asteroids.
inline constexpr grelt::Id MICRO_ASTEROID_MESHES[2] = {grelt::Id("data/objects/asteroids/microasteroid1.mesh"),
                                                       grelt::Id("data/objects/asteroids/microasteroid2.mesh")};

} // namespace zorva
