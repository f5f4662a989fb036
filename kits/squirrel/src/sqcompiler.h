#pragma once

#include "sqobject.h"

#include <string>

struct SQVM;

// Compiles source text into a function prototype. On failure returns false and
// fills the message, line and column of the first error.
bool SQCompile(SQVM *vm, const std::string &src, const SQChar *sourcename, bool debuginfo, SQObjectPtr &out,
               std::string &errmsg, SQInteger &errline, SQInteger &errcol);
