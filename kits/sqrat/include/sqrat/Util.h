// Small shared pieces of the binding layer: the default machine, the error
// record of each machine, the exception type bindings throw internally, and
// a stack guard.
#pragma once

#include <squirrel.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace Sqrat {

template <class T>
using SharedPtr = std::shared_ptr<T>;

// The machine every binding object uses when none is given.
class DefaultVM {
public:
    static HSQUIRRELVM Get();
    static void Set(HSQUIRRELVM vm);
};

// Thrown by the C++ side of the binding layer (failed compile, failed cast,
// unbound class). Inside native calls it never escapes: the call wrappers turn
// it into a script error.
class Exception : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    std::string Message() const { return what(); }
};

// The error of the last call made through Function or Script (cleared when
// that call succeeds). It is kept in the machine's registry so that it dies
// with the machine.
class Error {
public:
    static void Throw(HSQUIRRELVM vm, const std::string& message);
    static bool Occurred(HSQUIRRELVM vm);
    static std::string Message(HSQUIRRELVM vm);
    static void Clear(HSQUIRRELVM vm);

    // The machine's current error object (sq_getlasterror) as text.
    static std::string LastErrorText(HSQUIRRELVM vm);

    // Clears the record after a successful call; cheap when no machine has
    // one.
    static void ClearAfterSuccess(HSQUIRRELVM vm) {
        if (PendingCount() > 0) Clear(vm);
    }

private:
    static int PendingCount();
};

// Process-wide conversion options.
struct ConversionOptions {
    // When true a number parameter given something that is neither a number
    // nor a bool reads as 0 instead of raising a script error.
    static bool& NonNumberAsZero() {
        static bool value = false;
        return value;
    }
};

namespace detail {

// Restores the stack top on every path out of a scope.
class StackGuard {
public:
    explicit StackGuard(HSQUIRRELVM vm) : vm_(vm), top_(sq_gettop(vm)) {}
    ~StackGuard() { sq_settop(vm_, top_); }
    StackGuard(const StackGuard&) = delete;
    StackGuard& operator=(const StackGuard&) = delete;
    SQInteger Top() const { return top_; }

private:
    HSQUIRRELVM vm_;
    SQInteger top_;
};

// A conversion failure of the value at a stack index. The call wrappers add
// which parameter or property it was.
class ArgError : public Exception {
public:
    ArgError(SQInteger index, const std::string& message) : Exception(message), index_(index) {}
    SQInteger Index() const { return index_; }

private:
    SQInteger index_;
};

// Binding objects made before any machine exists fail cleanly.
inline HSQUIRRELVM RequireVm(HSQUIRRELVM vm) {
    if (!vm) throw Exception("no script machine (set Sqrat::DefaultVM first)");
    return vm;
}

inline SQInteger AbsIndex(HSQUIRRELVM vm, SQInteger idx) {
    return idx < 0 ? sq_gettop(vm) + idx + 1 : idx;
}

// The name scripts would use for the type of a stack value.
std::string TypeName(HSQUIRRELVM vm, SQInteger idx);

}  // namespace detail
}  // namespace Sqrat
