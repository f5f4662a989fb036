#pragma once

namespace zorva {

class EventLog;

// The words the event log writes for each event of the game's catalogue
// (game/app/Events.h): the event's type name, then what it carries, on one
// line ("MissionStarted ss_flamy_battle_1", "WeaponShot 1048577",
// "SimpleEvent 37"). Entities are their handles, Ids their decimal hashes,
// missions their id texts, item lists sorted by Id. Set once on the run's
// log; a new event adds its words here.
void addEventTexts(EventLog& log);

} // namespace zorva
