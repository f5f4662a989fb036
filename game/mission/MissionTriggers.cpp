#include "game/mission/MissionTriggers.h"

#include "game/app/EventLog.h"
#include "game/app/GameServices.h"

namespace zorva {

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
    if (answer == nullptr || answer->GetType() != OT_BOOL) {
        report(std::string("\"") + name + "\" did not answer a bool; read as false");
        return false;
    }
    return answer->Cast<bool>();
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
    if (m_report) m_report(line);
}

} // namespace zorva
