/*
 * Reads the intro's camera place, camera angles and portal position from the script table by key
 * and passes them on; the base class does the rest.
 */
#include "game/level/StartFromPortalCinematic_Script.h"

#include "game/level/CinematicSupport.h"
#include "sqrat/Object.h"

namespace zorva {

StartFromPortalCinematic_Script::StartFromPortalCinematic_Script(grelt::World& world, const Sqrat::Object& intro)
    : StartFromPortalCinematic(world, cinematic::tableVector(intro, "cam_initial_pos"),
                               cinematic::tableVector(intro, "cam_initial_orient"),
                               cinematic::tableVector(intro, "portal_pos")) {}

} // namespace zorva
