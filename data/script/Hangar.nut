// The hangar's script (the hangar world's "hangar_script_entity"). The scene
// calls onHangarLoaded with the entity that carries the ship on its pad, and
// animateSelectShip when the player comes back from the ship list with
// another ship made current: the ship then rises onto the pad.

class HangarScript {
    entity = null;
    ship = null;
    rise = 0.0;

    constructor(owner) {
        entity = owner;
    }

    function onHangarLoaded(shipEntity) {
        ship = shipEntity;
    }

    function animateSelectShip() {
        rise = 1.0;
    }

    function onUpdate(dt) {
        if (ship == null || rise <= 0.0) return;
        rise = rise - dt * 2.5;
        if (rise < 0.0) rise = 0.0;
        grelt.world().sceneGraph.setPosition(ship, grelt.vec3(0.0, 4.0 - 2.0 * rise, 0.0));
    }
}
