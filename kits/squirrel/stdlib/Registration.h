#pragma once
// Shared by the standard libraries: slots native functions into the table or
// class on top of the stack, each with its parameter check and name so that
// argument errors and call stacks read well.
#include "squirrel.h"

namespace sqstd {

inline void registerFunction(HSQUIRRELVM v, const SQRegFunction& f, SQBool isStatic = SQFalse) {
    sq_pushstring(v, f.name, -1);
    sq_newclosure(v, f.f, 0);
    if (f.nparamscheck != 0) sq_setparamscheck(v, f.nparamscheck, f.typemask);
    sq_setnativeclosurename(v, -1, f.name);
    sq_newslot(v, -3, isStatic);
}

inline void registerFunctions(HSQUIRRELVM v, const SQRegFunction* fns) {
    for (; fns->name; ++fns) registerFunction(v, *fns);
}

}  // namespace sqstd
