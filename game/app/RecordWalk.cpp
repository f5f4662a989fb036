/*
 * Without a world no entity counts as doomed in a walk.
 */
#include "game/app/RecordWalk.h"

#include "engine/world/World.h"

namespace zorva {

bool RecordWalk::doomed(grelt::Entity entity) const { return m_world != nullptr && m_world->doomed(entity); }

} // namespace zorva
