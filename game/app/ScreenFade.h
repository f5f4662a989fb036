#pragma once

#include "engine/core/Entity.h"
#include "game/app/Easing.h"

namespace grelt {
class World;
}

namespace zorva::utils {

// A black full-screen sprite whose opacity runs from one value to another
// over a duration, in the world it is given (null: no sprite, the opacity
// still runs). Its owner advances it with the game frame time and deletes it
// once it reports finished; the sprite is gone by then. The owner deletes
// the fade before its world goes.
class ScreenFade {
public:
    ScreenFade(grelt::World* world, float fromOpacity, float toOpacity, float seconds);
    ScreenFade(grelt::World* world, EasingFunction<float> easing, float fromOpacity, float toOpacity, float seconds);
    ~ScreenFade();
    ScreenFade(const ScreenFade&) = delete;
    ScreenFade& operator=(const ScreenFade&) = delete;

    void update(float dt);
    bool isFinished() const { return m_finished; }
    float getOpacity() const { return m_opacity.current; }
    // The null entity once finished.
    grelt::Entity getSprite() const { return m_sprite; }

private:
    void setSpriteOpacity(float opacity);
    void destroySprite();

    Tween<float> m_opacity;
    grelt::World* m_world;
    grelt::Entity m_sprite;
    bool m_finished = false;
};

} // namespace zorva::utils
