#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/core/Id.h"
#include "sqrat.h"

namespace zorva {

// What a won mission's "getRewards" table gives, each value read and
// checked: soft currency, experience, the loot's item names (one unit each,
// a name twice gives two) and the free-hunt score.
struct MissionRewards {
    std::int32_t soft = 0;
    std::int32_t xp = 0;
    std::vector<grelt::Id> loot;
    std::optional<std::int32_t> freehuntScore;
};

// The battle mode's side of a mission script's trigger object: the object
// the mission table's "triggers" returns, and every call the mode makes on
// it. Each call is written to the run's event log ("trigger" and the name)
// whether or not the object has the function, so a run's log shows the
// mission's course.
//
// A function without a result that the object lacks is skipped. A function
// that raises an error (an endless loop that runs past the script's time
// budget among them) is told once, in one line, and not called again: the
// mission goes on without it instead of paying the error, or the budget,
// every frame. A function whose answer the mode needs is required: missing
// or failing, it is told in one line and read as its fallback (false, or no
// value); the mode decides what a required function that failed means for
// the mission. A yes-or-no answer of another kind than a bool counts as the
// script language counts it (false, null, 0 and 0.0 are false, all else
// true) and is told. Every line is told once.
class MissionTriggers {
public:
    using Report = std::function<void(const std::string& line)>;

    // The most a script's reward may give of soft currency or experience:
    // far above any mission's, far below the 32-bit end the sums keep to.
    static constexpr std::int64_t kMaxReward = 1'000'000;
    // The most items one won mission's loot gives: missions name one or
    // two, a hundred is far above any, and a script's runaway list (a
    // hundred thousand weapons) pays no fortune.
    static constexpr std::size_t kMaxLootItems = 100;

    MissionTriggers() = default;
    // Calls "triggers" on the mission table; isValid() tells whether an
    // object came back.
    MissionTriggers(const Sqrat::Object& missionTable, Report report);

    bool isValid() const { return !m_object.IsNull(); }
    const Sqrat::Object& object() const { return m_object; }
    bool has(const char* name) const;
    // True once a call of that function raised an error; it is not called
    // again.
    bool hasFailed(const char* name) const { return m_failed.count(name) != 0; }

    // The object's function under the name at this moment (null when it has
    // none), for the mode to keep: later changes to the slot are not seen.
    Sqrat::Function lookUp(const char* name) const;

    template <class... A>
    void call(const char* name, A&&... args) {
        logCall(name);
        if (!isValid() || hasFailed(name)) return;
        Sqrat::Function fn(m_object, name);
        if (!fn.IsNull()) finish(name, fn.Execute(std::forward<A>(args)...));
    }
    template <class... A>
    void callKept(const char* name, const Sqrat::Function& fn, A&&... args) {
        logCall(name);
        if (fn.IsNull() || hasFailed(name)) return;
        finish(name, fn.Execute(std::forward<A>(args)...));
    }

    // A required yes or no: false when missing or failing; another kind
    // than a bool by the script language's truth.
    bool askBool(const char* name);
    bool askKeptBool(const char* name, const Sqrat::Function& fn);
    // A required value: null when missing or failing (a null answer is
    // passed on; the caller decides about it).
    Sqrat::Object ask(const char* name, bool required = true);

    // The "type" text of an intro or outro table; empty for null or a table
    // without one.
    static std::string typeOf(const Sqrat::Object& table);
    // The rewards table's values: a number is taken as the script machine
    // gives it (a float cut toward zero, a bool 1 or 0), each loot name as
    // its text. A value below 0, above kMaxReward (a score: above the
    // 32-bit end) or of another kind, and a loot that is no list of names,
    // is refused: not given, in one line naming the key and the value. A
    // loot past kMaxLootItems names gives its first kMaxLootItems, in one
    // line.
    MissionRewards readRewards(const Sqrat::Object& table);

private:
    void logCall(const char* name) const;
    // After a call without a result: a failure is told once and the
    // function is not called again (the machine has printed the error).
    void finish(const char* name, bool succeeded);
    bool readBool(const char* name, const Sqrat::Function& fn);
    void report(const std::string& line);
    // The rewards table's number under the key, checked against [0, top].
    std::optional<std::int32_t> rewardNumber(const Sqrat::Object& table, const char* key, std::int64_t top);

    Sqrat::Object m_object;
    Report m_report;
    std::unordered_set<std::string> m_failed;
    std::unordered_set<std::string> m_told;
};

} // namespace zorva
