#pragma once

#include <functional>
#include <string>
#include <unordered_set>
#include <utility>

#include "sqrat.h"

namespace zorva {

// The battle mode's side of a mission script's trigger object: the object
// the mission table's "triggers" returns, and every call the mode makes on
// it. Each call is written to the run's event log ("trigger" and the name)
// whether or not the object has the function, so a run's log shows the
// mission's course.
//
// A function without a result that the object lacks is skipped; an error
// inside one is printed by the machine and the mission goes on. A function
// whose answer the mode needs is required: missing or failing, it is told in
// one line and read as its fallback (false, or no value). A yes-or-no answer
// of another kind than a bool counts as the script language counts it
// (false, null, 0 and 0.0 are false, all else true) and is told. Each line
// is told once for the mission, however often its trouble comes.
class MissionTriggers {
public:
    using Report = std::function<void(const std::string& line)>;

    MissionTriggers() = default;
    // Calls "triggers" on the mission table; isValid() tells whether an
    // object came back.
    MissionTriggers(const Sqrat::Object& missionTable, Report report);

    bool isValid() const { return !m_object.IsNull(); }
    const Sqrat::Object& object() const { return m_object; }
    bool has(const char* name) const;

    // The object's function under the name at this moment (null when it has
    // none), for the mode to keep: later changes to the slot are not seen.
    Sqrat::Function lookUp(const char* name) const;

    template <class... A>
    void call(const char* name, A&&... args) const {
        logCall(name);
        if (!isValid()) return;
        Sqrat::Function fn(m_object, name);
        if (!fn.IsNull()) finish(fn.Execute(std::forward<A>(args)...));
    }
    template <class... A>
    void callKept(const char* name, const Sqrat::Function& fn, A&&... args) const {
        logCall(name);
        if (!fn.IsNull()) finish(fn.Execute(std::forward<A>(args)...));
    }

    // A required yes or no: false when missing or failing; another kind
    // than a bool by the script language's truth.
    bool askBool(const char* name) const;
    bool askKeptBool(const char* name, const Sqrat::Function& fn) const;
    // A required value: null when missing or failing (a null answer is
    // passed on; the caller decides about it).
    Sqrat::Object ask(const char* name, bool required = true) const;

private:
    void logCall(const char* name) const;
    // After a call without a result: the machine has printed any error.
    void finish(bool succeeded) const;
    bool readBool(const char* name, const Sqrat::Function& fn) const;
    void report(const std::string& line) const;

    Sqrat::Object m_object;
    Report m_report;
    mutable std::unordered_set<std::string> m_reported;
};

} // namespace zorva
