#include "game/state/NarrativeState.h"

#include "game/app/GameServices.h"
#include "game/database/MissionDescription.h"
#include "game/database/ScriptValue.h"
#include "game/app/Events.h"
#include "game/state/SerializationUtils.h"

namespace zorva {

namespace {

// Calls the slot of `owner` as a function with `owner` as this; false when
// the slot is not callable or the call raised an error.
bool callSlot(const ScriptValue& owner, const char* slot, ScriptValue& result) {
    ScriptValue fn;
    if (!owner.find(slot, fn)) return false;
    if (fn.type() != OT_CLOSURE && fn.type() != OT_NATIVECLOSURE) return false;
    HSQUIRRELVM vm = owner.vm();
    const SQInteger top = sq_gettop(vm);
    fn.object().PushOnStack(vm);
    owner.object().PushOnStack(vm);
    const bool ok = SQ_SUCCEEDED(sq_call(vm, 1, SQTrue, SQTrue));
    if (ok) result = ScriptValue(Sqrat::Object::FromStack(vm, -1));
    sq_settop(vm, top);
    return ok;
}

} // namespace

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
    if (narrative.find("hangar_on_complete", named)) m_hangarNarrative = named.toId();
    ScriptValue evaluated;
    if (callSlot(narrative, "hangar_on_complete_evaluate", evaluated) && evaluated.type() == OT_STRING) {
        m_hangarNarrative = evaluated.toId();
    }
}

void NarrativeState::showPendingNarrative() {
    if (m_hangarNarrative.empty()) return;
    const grelt::Id dialogue = m_hangarNarrative;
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
    if (value.isMember("m_hangarNarrative")) {
        m_hangarNarrative = utils::readId(value["m_hangarNarrative"]);
    }
}

} // namespace zorva
