#pragma once

#include "engine/script/ScriptCallback.h"
#include "sqrat/Function.h"
#include "sqrat/Object.h"
#include "game/level/MissionCinematic.h"

namespace grelt {
class World;
}

namespace zorva {

class LevelScene;

// A cinematic a mission script runs itself: its table's "onUpdate" (dt)
// moves the world camera (a plain camera made for it), and "isCompleted"
// says when it is over. The ship is held and hidden meanwhile; the follow
// camera, the ship's mesh and its controls come back when it is destroyed.
// A table without an "isCompleted" that answers true or false is
// completed, told in one line. It plays in the world it is given, which its
// owner keeps until it is destroyed.
class ScriptedCinematic : public MissionCinematic {
public:
    ScriptedCinematic(grelt::World& world, const Sqrat::Object& table, LevelScene* scene);
    ~ScriptedCinematic() override;

    void update(float dt) override;
    bool isCompleted() const override;

private:
    grelt::World& m_world;
    Sqrat::Object m_table;
    Sqrat::Function m_onUpdate;
    grelt::ScriptCallback m_update{"onUpdate of a scripted cinematic"};
    Sqrat::Function m_isCompleted;
    LevelScene* m_scene;
};

} // namespace zorva
