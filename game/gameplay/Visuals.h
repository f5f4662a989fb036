#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "engine/core/Entity.h"
#include "engine/core/Id.h"
#include "engine/core/NonCopyable.h"

namespace Json {
class Value;
}

namespace grelt {
class World;
}

namespace zorva {

// What the level code asks an entity's visuals to play. A ship dies in two
// steps: START_DYING, whose completion sends EXPLODE, whose completion
// destroys the ship. Visuals that do not play one of those two run its
// completion at once, so a death never stalls; the engine events never run
// theirs.
enum class VisualsEvent : std::int32_t {
    START_DYING = 0,
    EXPLODE = 1,
    ENGINES_ON = 2,
    ENGINES_OFF = 3,
};

// The text of an event ("START_DYING"...), as the run's event log writes it.
const char* visualsEventName(VisualsEvent event);

// What a visuals class does with an event it does not play: runs the
// completion of a death step at once (when there is one) and drops that of
// an engine event.
void skipVisualsEvent(VisualsEvent event, std::function<void()>& onDone);

// The presentation of one entity (engine flames, marker lights, engine
// sounds, dying sequences). The simulation holds it through the visual
// component; the classes themselves live with the visuals and reach the
// simulation only through this interface.
class Visuals : public grelt::NonCopyable {
public:
    virtual ~Visuals() = default;
    virtual void setEnginesEnabled(bool enabled) = 0;
    virtual void update(float frameTime) = 0;
    // The visuals take the callback over and call it when the event's
    // sequence is over, possibly later through a HardcodedAnimation.
    virtual void onEvent(VisualsEvent event, std::function<void()> onDone) = 0;
};

// A scripted sequence that may outlive the entity whose visuals started it
// (a dying ship's last explosions).
class HardcodedAnimation : public grelt::NonCopyable {
public:
    virtual ~HardcodedAnimation() = default;
    virtual bool isFinished() const = 0;
    virtual void update(float frameTime) = 0;
};

// Makes the visuals of one id for an entity of the world given, with the
// whole component object; empty for an id it does not know.
using VisualsFactory = std::function<std::shared_ptr<Visuals>(grelt::World& world, grelt::Id id, grelt::Entity entity,
                                                              const Json::Value& component)>;
// The visuals install theirs at start-up (GameplayPresentation); without
// one every id is unknown.

} // namespace zorva
