#pragma once

#include "sqrat/Function.h"
#include "sqrat/Object.h"
#include "game/level/MissionCinematic.h"

namespace zorva {

class LevelScene;

// A cinematic a mission script runs itself: its table's "onUpdate" (dt)
// moves the world camera (a plain camera made for it), and "isCompleted"
// says when it is over. The ship is held and hidden meanwhile; the follow
// camera, the ship's mesh and its controls come back when it is destroyed.
// A table without an "isCompleted" that answers true or false is
// completed, told in one line.
class ScriptedCinematic : public MissionCinematic {
public:
    ScriptedCinematic(const Sqrat::Object& table, LevelScene* scene);
    ~ScriptedCinematic() override;

    void update(float dt) override;
    bool isCompleted() const override;

private:
    Sqrat::Object m_table;
    Sqrat::Function m_onUpdate;
    Sqrat::Function m_isCompleted;
    LevelScene* m_scene;
};

} // namespace zorva
