#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "sqrat/Function.h"

namespace grelt {

// A script function the host calls again and again: every frame, or at
// every event of a kind. All of them follow one rule: a call that fails (a
// script error, a run stopped at its time budget or at the memory ceiling)
// is told in one line, and that function is not called again, so a broken
// script costs one slow frame instead of every frame. The machine has
// written the error itself with its call stack.
//
// The function is handed in at each call, so a host that looks it up anew
// each time sees a script replace it: a new function gets its own chance.
// Failures are remembered per function, as many as fail: one callback may
// call many functions (each entity's, each class's), and a function that
// failed stays off whoever calls it through this callback.
class ScriptCallback {
public:
    using Report = std::function<void(const std::string& line)>;

    ScriptCallback() = default;
    // `name` names the callback in the line (say "GlobalUpdate" or
    // "onUpdate of Turret"). Without a report the line goes where the
    // machine's errors go (the ScriptManager's sink, else standard error).
    explicit ScriptCallback(std::string name, Report report = {})
        : m_name(std::move(name)), m_report(std::move(report)) {}

    // Calls the function, unless it is null or has failed before. True
    // when it ran to its end.
    template <class... A>
    bool call(const Sqrat::Function& function, A&&... args) {
        return callAs(m_name, function, std::forward<A>(args)...);
    }
    // The same, naming the function in the line as `name`.
    template <class... A>
    bool callAs(const std::string& name, const Sqrat::Function& function, A&&... args) {
        if (!mayCall(function)) return false;
        return finish(name, function, function.Execute(std::forward<A>(args)...));
    }

    // The same for a function whose answer the host reads: null when it was
    // not called, failed or answered null or another kind than R.
    template <class R, class... A>
    Sqrat::SharedPtr<R> evaluate(const Sqrat::Function& function, A&&... args) {
        if (!mayCall(function)) return nullptr;
        Sqrat::SharedPtr<R> answer = function.template Evaluate<R>(std::forward<A>(args)...);
        finish(m_name, function, !Sqrat::Error::Occurred(function.GetVM()));
        return answer;
    }

    // Whether this function failed and is no longer called.
    bool hasFailed(const Sqrat::Function& function) const;
    const std::string& name() const { return m_name; }
    // Forgets the failures; an owner that outlives the machine calls this
    // before the machine closes.
    void reset() { m_failed.clear(); }

private:
    bool mayCall(const Sqrat::Function& function) const { return !function.IsNull() && !hasFailed(function); }
    bool finish(const std::string& name, const Sqrat::Function& function, bool succeeded);

    std::string m_name;
    Report m_report;
    // The functions that failed, held so that their identities stay their own.
    std::vector<Sqrat::Object> m_failed;
};

}  // namespace grelt
