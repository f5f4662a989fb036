/*
 * Keeps at most one pending hangar dialogue, set by a won mission's script table and consumed when
 * the hangar asks for it. The constructor subscribes onMissionComplete, which fills
 * m_hangarNarrative; showPendingNarrative empties it, and the JSON pair carries it through a save.
 */
#include "game/state/NarrativeState.h"

#include "game/app/GameServices.h"
#include "game/database/MissionDescription.h"
#include "game/database/ScriptValue.h"
#include "game/app/Events.h"
#include "game/state/SerializationUtils.h"

namespace zorva {

NarrativeState::NarrativeState() {
    m_missionSubscription = subscribe(this, &NarrativeState::onMissionComplete);
}

NarrativeState::~NarrativeState() = default;

void NarrativeState::onMissionComplete(const events::MissionComplete& event) {
    if (!event.won || !event.mission) return;
    const ScriptValue& table = event.mission->m_table;
    ScriptValue narrative;
    if (!table.hasSlots() || !table.find("narrative", narrative) || !narrative.hasSlots()) return;
    ScriptValue named;
    // The fixed name is stored first and serves as the fallback for the evaluated one below.
    if (narrative.find("hangar_on_complete", named)) m_hangarNarrative = named.toId();
    ScriptValue evaluate;
    if (!narrative.find("hangar_on_complete_evaluate", evaluate) ||
        (evaluate.type() != OT_CLOSURE && evaluate.type() != OT_NATIVECLOSURE)) {
        return;
    }
    // The closure runs with the narrative table as its environment. A string result replaces the
    // fixed name; a failed call or another kind of value leaves it.
    const auto evaluated =
        m_evaluate.evaluate<Sqrat::Object>(Sqrat::Function(narrative.object(), evaluate.object()));
    if (evaluated != nullptr && evaluated->GetType() == OT_STRING) {
        m_hangarNarrative = ScriptValue(*evaluated).toId();
    }
}

void NarrativeState::showPendingNarrative() {
    if (m_hangarNarrative.empty()) return;
    const grelt::Id dialogue = m_hangarNarrative;
    // Forgotten before the window opens, so a call back into this method finds nothing pending.
    m_hangarNarrative = grelt::Id();
    if (const auto& open = services().narrativeWindow) open(dialogue, {});
}

Json::Value NarrativeState::toJson() const {
    if (m_hangarNarrative.empty()) return Json::Value();
    Json::Value value(Json::objectValue);
    utils::writeId(value, "m_hangarNarrative", m_hangarNarrative);
    return value;
}

void NarrativeState::fromJson(const Json::Value& value) {
    if (value.isNull()) return;
    utils::expectObject(value, "m_narrativeState");
    utils::readField(value, "m_hangarNarrative", m_hangarNarrative);
}

} // namespace zorva
