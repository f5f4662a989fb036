#pragma once

#include "engine/core/Entity.h"
#include "engine/core/NonCopyable.h"

namespace grelt {
class World;
}

namespace zorva {

// The small health bar under the battle HUD's target: a background sprite
// anchored at its top left and a red content sprite inside it, attached as
// its child, whose width (in the background's units, 112 at full health)
// shows the health left. Its sprites live in the world it is made in, which
// must outlive it.
class EntityHealthBar : public grelt::NonCopyable {
public:
    static constexpr const char* kBackground = "data/textures/ui/in_game/entity_progress_bgr.texture";
    static constexpr const char* kContent = "data/textures/ui/in_game/entity_progress_content.texture";
    static constexpr float kFullWidth = 112.0f;

    EntityHealthBar(grelt::World& world, float width);
    ~EntityHealthBar();

    // Health fraction 0 to 1.
    void setHealth(float fraction);
    void setVisible(bool visible);
    grelt::Entity background() const { return m_background; }
    grelt::Entity content() const { return m_content; }

private:
    grelt::World& m_world;
    grelt::Entity m_background;
    grelt::Entity m_content;
};

} // namespace zorva
