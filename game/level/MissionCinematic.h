#pragma once

#include "engine/core/NonCopyable.h"

namespace zorva {

// A short self-running sequence of a level: an intro before the player gets
// control, an outro once the mission is decided, or one a mission script
// plays. The level scene holds at most one, advances it with the game frame
// time and polls it; when it reports completed the scene destroys it, then
// calls the completion callback it was installed with. A cinematic never
// destroys itself: its destructor undoes what it still holds (camera, ship,
// effects).
class MissionCinematic : public grelt::NonCopyable {
public:
    virtual ~MissionCinematic() = default;
    virtual void update(float dt) = 0;
    virtual bool isCompleted() const = 0;
};

} // namespace zorva
