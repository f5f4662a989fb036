#include "game/mission/MissionTriggers.h"

#include "game/app/EventLog.h"
#include "game/app/GameServices.h"
#include "game/database/ScriptValue.h"

namespace zorva {

namespace {

// How a report names the kind of a script value.
const char* kindName(SQObjectType kind) {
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

MissionTriggers::MissionTriggers(const Sqrat::Object& missionTable, Report report) : m_report(std::move(report)) {
    logCall("triggers");
    Sqrat::Function triggers(missionTable, "triggers");
    if (triggers.IsNull()) {
        this->report("the mission has no \"triggers\"");
        return;
    }
    Sqrat::SharedPtr<Sqrat::Object> object = triggers.Evaluate<Sqrat::Object>();
    if (Sqrat::Error::Occurred(missionTable.GetVM())) {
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

bool MissionTriggers::has(const char* name) const { return isValid() && !Sqrat::Function(m_object, name).IsNull(); }

Sqrat::Function MissionTriggers::lookUp(const char* name) const {
    return isValid() ? Sqrat::Function(m_object, name) : Sqrat::Function();
}

bool MissionTriggers::askBool(const char* name) const {
    logCall(name);
    return readBool(name, lookUp(name));
}

bool MissionTriggers::askKeptBool(const char* name, const Sqrat::Function& fn) const {
    logCall(name);
    return readBool(name, fn);
}

bool MissionTriggers::readBool(const char* name, const Sqrat::Function& fn) const {
    if (fn.IsNull()) {
        report(std::string("the trigger object has no \"") + name + "\"; read as false");
        return false;
    }
    HSQUIRRELVM vm = fn.GetVM();
    Sqrat::SharedPtr<Sqrat::Object> answer = fn.Evaluate<Sqrat::Object>();
    if (Sqrat::Error::Occurred(vm)) {
        Sqrat::Error::Clear(vm);
        report(std::string("\"") + name + "\" failed; read as false");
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

Sqrat::Object MissionTriggers::ask(const char* name, bool required) const {
    logCall(name);
    const Sqrat::Function fn = lookUp(name);
    if (fn.IsNull()) {
        if (required) report(std::string("the trigger object has no \"") + name + "\"");
        return Sqrat::Object();
    }
    HSQUIRRELVM vm = fn.GetVM();
    Sqrat::SharedPtr<Sqrat::Object> answer = fn.Evaluate<Sqrat::Object>();
    if (Sqrat::Error::Occurred(vm)) {
        Sqrat::Error::Clear(vm);
        report(std::string("\"") + name + "\" failed");
        return Sqrat::Object();
    }
    return answer != nullptr ? *answer : Sqrat::Object();
}

void MissionTriggers::logCall(const char* name) const {
    if (EventLog* log = services().eventLog) log->write("trigger", name);
}

void MissionTriggers::finish(bool succeeded) const {
    if (succeeded || !isValid()) return;
    Sqrat::Error::Clear(m_object.GetVM());
}

void MissionTriggers::report(const std::string& line) const {
    // Asked every frame, the same trouble would be told every frame.
    if (!m_reported.insert(line).second) return;
    if (m_report) m_report(line);
}

} // namespace zorva
