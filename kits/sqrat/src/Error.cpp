/*
 * Keeps one error message per machine as a string in its registry table, where Throw writes it,
 * Occurred and Message read it and Clear removes it. A counter shared by the whole process follows
 * these records. LastErrorText stands apart: it turns the machine's own last error into text and
 * stores nothing.
 */
#include "sqrat/Util.h"

#include <atomic>

namespace Sqrat {

namespace {
constexpr const char* kErrorKey = "sqrat:error";

// Machines holding an error record (an upper bound: a machine closed with
// one keeps it counted, which only costs a lookup per successful call).
std::atomic<int> pending{0};

void pushKey(HSQUIRRELVM vm) {
    sq_pushregistrytable(vm);
    sq_pushstring(vm, kErrorKey, -1);
}
}  // namespace

void Error::Throw(HSQUIRRELVM vm, const std::string& message) {
    if (!vm) return;
    // Replacing a record must not count twice: two Throws followed by one Clear take the counter
    // from 0 to 1 and back to 0.
    if (!Occurred(vm)) ++pending;
    detail::StackGuard guard(vm);
    pushKey(vm);
    sq_pushstring(vm, message.c_str(), static_cast<SQInteger>(message.size()));
    sq_newslot(vm, -3, SQFalse);
}

bool Error::Occurred(HSQUIRRELVM vm) {
    if (!vm) return false;
    detail::StackGuard guard(vm);
    pushKey(vm);
    return SQ_SUCCEEDED(sq_rawget(vm, -2)) && sq_gettype(vm, -1) == OT_STRING;
}

std::string Error::Message(HSQUIRRELVM vm) {
    if (!vm) return {};
    detail::StackGuard guard(vm);
    pushKey(vm);
    const SQChar* text = nullptr;
    if (SQ_SUCCEEDED(sq_rawget(vm, -2)) && SQ_SUCCEEDED(sq_getstring(vm, -1, &text)) && text) return text;
    return {};
}

int Error::PendingCount() { return pending.load(); }

void Error::Clear(HSQUIRRELVM vm) {
    if (!vm || !Occurred(vm)) return;
    --pending;
    detail::StackGuard guard(vm);
    pushKey(vm);
    sq_rawdeleteslot(vm, -2, SQFalse);
}

std::string Error::LastErrorText(HSQUIRRELVM vm) {
    detail::StackGuard guard(vm);
    sq_getlasterror(vm);
    if (sq_gettop(vm) <= guard.Top() || sq_gettype(vm, -1) == OT_NULL) return "unknown error";
    const SQChar* text = nullptr;
    if (sq_gettype(vm, -1) == OT_STRING && SQ_SUCCEEDED(sq_getstring(vm, -1, &text)) && text) return text;
    // sq_tostring pushes its text, so -1 now names that text and not the error object; a thrown 42
    // comes out as "42".
    if (SQ_SUCCEEDED(sq_tostring(vm, -1)) && SQ_SUCCEEDED(sq_getstring(vm, -1, &text)) && text) return text;
    return "unknown error";
}

}  // namespace Sqrat
