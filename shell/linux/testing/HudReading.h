#pragma once

#include <optional>
#include <vector>

#include <glm/vec2.hpp>

namespace zorva {

class GameController;

// What a battle shows a player at this moment, as a test run's hand reads
// it off the screen (the shell's hunting hand): the crosshair, whether it
// holds a target, and where the enemies are, all in screen pixels from the
// top left. Nothing is shown outside a battle, while its HUD is hidden
// (cinematics, a popup over it) and while the game is paused.
struct HudReading {
    struct Enemy {
        glm::vec2 at{0.0f};
        // An edge pointer: the enemy is out of view and this is the way to
        // turn; otherwise the enemy is seen there.
        bool pointer = false;
        // A shield shows around it: shots do it no harm for now.
        bool shielded = false;
        // How large its hull shows: half the larger side of the screen box
        // it fills, in pixels, the screen's height where it reaches round
        // behind the view; 0 for one out of view.
        float size = 0.0f;
    };

    bool shown = false;
    glm::vec2 crosshair{0.0f};
    // The crosshair shows a lock (the guns fire at the target it holds).
    bool locked = false;
    // Every enemy: the ship where the view shows it, or the HUD's pointer at
    // the edge of the crosshair area for one out of view; a dying boss among
    // them until it is gone, as the HUD keeps showing it.
    std::vector<Enemy> enemies;
    // Where the HUD points the player to fly: the exploration containers a
    // scan has shown, each where the view shows it or at its pointer.
    std::vector<Enemy> goals;
    // The current target's marker, while the HUD shows one: the point to aim
    // at, ahead of a moving target.
    std::optional<glm::vec2> marker;
    // Where the shots fired now pass the target the marker shows, as the
    // player sees the tracers go, for a gun mounted on a ship: the guns sit
    // beside and below the view and fire along the crosshair, so their
    // shots cross the target's depth a little away from the crosshair (the
    // nearer the target, the further). None for a ship: a lock on it draws
    // the shots onto it.
    std::optional<glm::vec2> shots;
    // The target the marker shows lies within the reach of the armed guns,
    // as the marker shows it (solid, not faint): the beam is seen to strike
    // it, the bolts to get to it, rather than end short of it.
    bool inReach = false;
    // The mines counting down to go off at the ship (the player hears their
    // charge), each where the view shows it or at its pointer.
    std::vector<Enemy> mines;
    // The missile warning shows (and sounds): a volley homes on the ship.
    bool missileWarning = false;
};

HudReading readBattleHud(const GameController* controller);

} // namespace zorva
