/*
 * Copies a mission's required script fields into members once, then answers later queries by going
 * back to the mission's table. Queries that need a script method go through call(), which runs it
 * on the Squirrel stack and reports failure as false; the others look up a slot directly. Callers
 * turn a failed call or a missing slot into their own fallback, such as an empty list, -1 or no
 * value.
 */
#include "game/database/MissionDescription.h"

#include "game/database/LanguageText.h"

namespace zorva {

MissionDescription::MissionDescription(const ScriptValue& table, grelt::Id location) {
    if (!table.hasSlots()) throw ScriptDataError("the mission is not a table");
    // Numbers outside the enumeration are kept unchecked, here and for the kind; getKindName and
    // getTypeName then match no case and return an empty text.
    m_type = static_cast<MissionType>(table.require("type").toInt32());
    m_kind = static_cast<MissionKind>(table.require("kind").toInt32());
    m_additionalData = table.require("additional_data");
    m_table = table;
    m_idText = table.require("id").toText();
    m_id = grelt::Id(m_idText);
    m_initialPlayerOrientation =
        table.require("initial_player_orientation").instanceCopy<glm::vec3>("initial_player_orientation", "vec3");
    m_initialPlayerPosition =
        table.require("initial_player_position").instanceCopy<glm::vec3>("initial_player_position", "vec3");
    m_ssLocation = table.require("ss_location").toId();
    m_icon = table.require("icon").toId();
    m_endless = table.require("endless").toBool();
    m_experience = table.require("experience").toInt32();
    m_location = location;
}

bool MissionDescription::call(const char* method, ScriptValue& result) const {
    ScriptValue fn;
    if (!m_table.find(method, fn)) return false;
    const SQObjectType type = fn.type();
    if (type != OT_CLOSURE && type != OT_NATIVECLOSURE) return false;

    HSQUIRRELVM vm = m_table.vm();
    // The height is noted before anything is pushed, so that sq_settop can drop the function and
    // any return value whether or not the call succeeds.
    const SQInteger top = sq_gettop(vm);
    fn.object().PushOnStack(vm);
    m_table.object().PushOnStack(vm);
    // The count of 1 is the table itself, passed as `this`, so the script method receives no
    // further arguments.
    const bool ok = SQ_SUCCEEDED(sq_call(vm, 1, SQTrue, SQTrue));
    // The value must be taken from the top of the stack before sq_settop removes it; on failure
    // the caller's result stays unchanged.
    if (ok) result = ScriptValue(Sqrat::Object::FromStack(vm, -1));
    sq_settop(vm, top);
    return ok;
}

std::vector<std::string> MissionDescription::listResources() const {
    std::vector<std::string> paths;
    ScriptValue list;
    if (!call("list_resources", list) || list.type() != OT_ARRAY) return paths;
    list.forEach([&](const ScriptValue&, const ScriptValue& path) { paths.push_back(path.toText()); });
    return paths;
}

bool MissionDescription::sceneVisual(ScriptValue& table) const {
    ScriptValue result;
    if (!call("scene_visual", result) || result.type() != OT_TABLE) return false;
    table = result;
    return true;
}

bool MissionDescription::isAvailable() const {
    ScriptValue list;
    // Asks the script directly, since the empty vector from listResources could not tell a null
    // answer, which is accepted here, from a failed call.
    if (!call("list_resources", list) || !(list.isNull() || list.type() == OT_ARRAY)) return false;
    ScriptValue available;
    return call("isAvailable", available) && available.toBool();
}

std::int32_t MissionDescription::getIdx() const {
    ScriptValue idx;
    return m_table.find("idx", idx) ? idx.toInt32() : -1;
}

std::string MissionDescription::getUiDescription() const {
    ScriptValue text;
    return call("ui_descr", text) ? text.toText() : std::string();
}

std::optional<std::string> MissionDescription::getPreviewPath() const {
    ScriptValue path;
    if (!m_table.find("preview_path", path)) return std::nullopt;
    return path.toText();
}

std::optional<std::string> MissionDescription::getReplayDescription() const {
    ScriptValue key;
    if (!m_table.find("replay_descr", key)) return std::nullopt;
    // A key the language table lacks still gives a value, the "<TRANSLATE!>" mark; only a missing
    // slot gives none.
    return translate(key.toId().getId());
}

std::string MissionDescription::getKindName() const {
    switch (m_type) {
        case MissionType::BATTLE: return "BATTLE";
        case MissionType::MINING: return "MINING";
    }
    return std::string();
}

std::string MissionDescription::getTypeName() const {
    switch (m_kind) {
        case MissionKind::MAIN: return "MAIN";
        case MissionKind::EXPLORATION: return "EXPLORATION";
        case MissionKind::FREE_HUNT: return "FREE_HUNT";
        case MissionKind::MINING: return "MINING";
    }
    return std::string();
}

} // namespace zorva
