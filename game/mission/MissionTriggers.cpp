/*
 * Asks a mission script's trigger object its questions and turns the answers into values the C++
 * rules can use. The constructor runs the mission table's "triggers" function and keeps the object
 * it returns, on which later questions look up their functions by name. A function that fails is
 * remembered in m_failed under its name, and the questions after that get the default answer
 * without running it. Problems go through report, which passes on each distinct line once, so a
 * question may be asked every frame without flooding the log. Rewards are read field by field from
 * a table, and a bad field does not spoil the others.
 */
#include "game/mission/MissionTriggers.h"

#include <limits>

#include "game/app/EventLog.h"
#include "game/app/GameServices.h"
#include "game/database/ScriptValue.h"

namespace zorva {

namespace {

// How a report names the kind of a script value.
const char* kindName(SQObjectType kind) {
    // Bools have no case here because readBool returns them before it needs a name.
    switch (kind) {
    case OT_NULL: return "null";
    case OT_INTEGER: return "an integer";
    case OT_FLOAT: return "a float";
    case OT_STRING: return "a string";
    case OT_TABLE: return "a table";
    case OT_ARRAY: return "an array";
    case OT_CLOSURE:
    case OT_NATIVECLOSURE: return "a function";
    case OT_INSTANCE: return "an instance";
    case OT_CLASS: return "a class";
    default: return "a value of another kind";
    }
}

} // namespace

// Each early return leaves m_object empty. The parameter hides the method of the same name and has
// been moved from by the time the body runs, hence this->report.
MissionTriggers::MissionTriggers(const Sqrat::Object& missionTable, Report report) : m_report(std::move(report)) {
    logCall("triggers");
    Sqrat::Function triggers(missionTable, "triggers");
    if (triggers.IsNull()) {
        this->report("the mission has no \"triggers\"");
        return;
    }
    Sqrat::SharedPtr<Sqrat::Object> object = triggers.Evaluate<Sqrat::Object>();
    if (Sqrat::Error::Occurred(missionTable.GetVM())) {
        // The message is read before the error is cleared, as clearing drops it.
        this->report("\"triggers\" failed: " + Sqrat::Error::Message(missionTable.GetVM()));
        Sqrat::Error::Clear(missionTable.GetVM());
        return;
    }
    if (object == nullptr || object->IsNull()) {
        this->report("\"triggers\" returned null");
        return;
    }
    m_object = *object;
}

// Tells whether the function exists, not whether it works: one that has failed still counts as
// present.
bool MissionTriggers::has(const char* name) const { return isValid() && !Sqrat::Function(m_object, name).IsNull(); }

Sqrat::Function MissionTriggers::lookUp(const char* name) const {
    return isValid() ? Sqrat::Function(m_object, name) : Sqrat::Function();
}

bool MissionTriggers::askBool(const char* name) {
    logCall(name);
    return readBool(name, lookUp(name));
}

// For a function the caller looked up earlier and holds on to, which saves the lookup on each
// call. Failures are remembered by name, so the name must be the one used elsewhere for the same
// function.
bool MissionTriggers::askKeptBool(const char* name, const Sqrat::Function& fn) {
    logCall(name);
    return readBool(name, fn);
}

bool MissionTriggers::readBool(const char* name, const Sqrat::Function& fn) {
    if (fn.IsNull()) {
        report(std::string("the trigger object has no \"") + name + "\"; read as false");
        return false;
    }
    if (hasFailed(name)) return false;
    HSQUIRRELVM vm = fn.GetVM();
    Sqrat::SharedPtr<Sqrat::Object> answer = fn.Evaluate<Sqrat::Object>();
    if (Sqrat::Error::Occurred(vm)) {
        // Left standing, the error would be taken for the next call's own by the check that
        // follows it.
        Sqrat::Error::Clear(vm);
        m_failed.insert(name);
        report(std::string("\"") + name + "\" failed; read as false and not asked again");
        return false;
    }
    const SQObjectType kind = answer != nullptr ? answer->GetType() : OT_NULL;
    if (kind == OT_BOOL) return answer->Cast<bool>();
    // Counted as the script language counts it (false, null, 0 and 0.0 are
    // false, all else true), and told once: a script that answers 1 every
    // frame ends its mission and writes one line.
    const bool truth = kind != OT_NULL && ScriptValue(*answer).toBool();
    report(std::string("\"") + name + "\" answered " + kindName(kind) + ", not a bool; read as " +
           (truth ? "true" : "false"));
    return truth;
}

// A null result may mean a missing function, a failed one or a script that answered null; the
// caller cannot tell them apart. The required flag affects only the report of a missing function,
// while a failure is reported either way.
Sqrat::Object MissionTriggers::ask(const char* name, bool required) {
    logCall(name);
    const Sqrat::Function fn = lookUp(name);
    if (fn.IsNull()) {
        if (required) report(std::string("the trigger object has no \"") + name + "\"");
        return Sqrat::Object();
    }
    if (hasFailed(name)) return Sqrat::Object();
    HSQUIRRELVM vm = fn.GetVM();
    Sqrat::SharedPtr<Sqrat::Object> answer = fn.Evaluate<Sqrat::Object>();
    if (Sqrat::Error::Occurred(vm)) {
        Sqrat::Error::Clear(vm);
        m_failed.insert(name);
        report(std::string("\"") + name + "\" failed; not asked again");
        return Sqrat::Object();
    }
    return answer != nullptr ? *answer : Sqrat::Object();
}

// A null table and a table without a "type" both give the empty string.
std::string MissionTriggers::typeOf(const Sqrat::Object& table) {
    if (table.IsNull()) return std::string();
    ScriptValue type;
    return ScriptValue(table).find("type", type) ? type.toText() : std::string();
}

// An empty result stands for both absent and refused; a refused value is also reported. Values out
// of range are refused whole, not clamped to the nearest end.
std::optional<std::int32_t> MissionTriggers::rewardNumber(const Sqrat::Object& table, const char* key,
                                                          std::int64_t top) {
    // Looked up as the script would, delegates included; absent or null is
    // no reward.
    const Sqrat::Object slot = table.GetSlot(key);
    if (slot.IsNull()) return std::nullopt;
    const ScriptValue value(slot);
    const SQObjectType type = value.type();
    if (type != OT_INTEGER && type != OT_FLOAT && type != OT_BOOL) {
        report(std::string("the reward \"") + key + "\" is no number (" + value.toText() + "); refused");
        return std::nullopt;
    }
    // Compared before any narrowing: a float far past the range must not
    // wrap into it.
    const double asDouble = type == OT_FLOAT ? static_cast<double>(value.toFloat()) : 0.0;
    // Floats get a margin of less than one at both ends, so that a fraction alone does not refuse
    // them: with a top of 100, -0.5 and 100.9 pass while -1.0 and 101.0 do not.
    const bool below = type == OT_FLOAT ? asDouble <= -1.0 : value.toInteger() < 0;
    // Written as a negated "less than" so that a NaN, for which every comparison is false, is
    // refused as well.
    const bool above = type == OT_FLOAT ? !(asDouble < static_cast<double>(top) + 1.0) : value.toInteger() > top;
    if (below || above) {
        report(std::string("the reward \"") + key + "\" " + value.toText() + " is " +
               (below ? "below 0" : "above " + std::to_string(top)) + "; refused");
        return std::nullopt;
    }
    return static_cast<std::int32_t>(value.toInteger());
}

// A refused "soft" or "xp" keeps the default of MissionRewards, and the remaining fields are still
// read.
MissionRewards MissionTriggers::readRewards(const Sqrat::Object& table) {
    MissionRewards rewards;
    const SQObjectType kind = table.GetType();
    if (kind != OT_TABLE && kind != OT_INSTANCE && kind != OT_CLASS) {
        report("\"getRewards\" gave no table (" + ScriptValue(table).toText() + "); no rewards");
        return rewards;
    }
    if (const auto soft = rewardNumber(table, "soft", kMaxReward)) rewards.soft = *soft;
    const Sqrat::Object lootSlot = table.GetSlot("loot");
    if (!lootSlot.IsNull()) {
        const ScriptValue loot(lootSlot);
        if (loot.type() != OT_ARRAY) {
            report("the reward \"loot\" is no list of item names (" + loot.toText() + "); refused");
        } else {
            // Counts the usable names past the limit too, so the report can give the full number.
            // Elements left out for their type do not use up the limit.
            std::size_t names = 0;
            loot.forEach([&](const ScriptValue&, const ScriptValue& name) {
                const SQObjectType type = name.type();
                if (type == OT_STRING || type == OT_INTEGER || type == OT_FLOAT) {
                    if (++names <= kMaxLootItems) rewards.loot.push_back(name.toId());
                } else {
                    report("a \"loot\" element is no item name (" + name.toText() + "); left out");
                }
            });
            if (names > kMaxLootItems) {
                report("the reward \"loot\" names " + std::to_string(names) + " items; the first " +
                       std::to_string(kMaxLootItems) + " are given");
            }
        }
    }
    if (const auto xp = rewardNumber(table, "xp", kMaxReward)) rewards.xp = *xp;
    // Stays optional, unlike the two above, so a score of 0 can be told from no score. Its limit
    // is the largest 32-bit value, which the narrowing in rewardNumber can still hold.
    rewards.freehuntScore = rewardNumber(table, "freehunt_score", std::numeric_limits<std::int32_t>::max());
    return rewards;
}

void MissionTriggers::logCall(const char* name) const {
    if (EventLog* log = services().eventLog) log->write("trigger", name);
}

// For triggers the caller runs itself: told of a failure, it clears the script error and marks the
// name as the asking methods do.
void MissionTriggers::finish(const char* name, bool succeeded) {
    if (succeeded || !isValid()) return;
    Sqrat::Error::Clear(m_object.GetVM());
    m_failed.insert(name);
    report(std::string("\"") + name + "\" failed; it is not called again");
}

// Only the exact same text is held back, so a trigger that answers an integer and later a string
// is told twice, once for each kind.
void MissionTriggers::report(const std::string& line) {
    if (m_told.insert(line).second && m_report) m_report(line);
}

} // namespace zorva
