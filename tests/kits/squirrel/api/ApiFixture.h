// Shared fixture for the embedding tests: a VM whose print and error output
// and compile errors are captured into strings.
#pragma once

#include "squirrel.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>

class SquirrelTest : public ::testing::Test {
protected:
    static std::string &Out() {
        static std::string s;
        return s;
    }
    static std::string &Err() {
        static std::string s;
        return s;
    }
    static void Print(HSQUIRRELVM, const SQChar *fmt, ...) {
        char buf[4096];
        va_list vl;
        va_start(vl, fmt);
        vsnprintf(buf, sizeof(buf), fmt, vl);
        va_end(vl);
        Out() += buf;
    }
    static void Error(HSQUIRRELVM, const SQChar *fmt, ...) {
        char buf[4096];
        va_list vl;
        va_start(vl, fmt);
        vsnprintf(buf, sizeof(buf), fmt, vl);
        va_end(vl);
        Err() += buf;
    }
    static void CompileError(HSQUIRRELVM, const SQChar *desc, const SQChar *, SQInteger line, SQInteger col) {
        Err() += "compile:" + std::to_string(line) + ":" + std::to_string(col) + ":" + desc;
    }

    void SetUp() override {
        Out().clear();
        Err().clear();
        v = sq_open(1024);
        sq_setprintfunc(v, Print, Error);
        sq_setcompilererrorhandler(v, CompileError);
    }
    void TearDown() override {
        if (v) sq_close(v);
    }

    // Compiles and runs src with the root table as 'this'. Returns true on success.
    bool Run(const std::string &src, bool raise = true) {
        SQInteger top = sq_gettop(v);
        if (SQ_FAILED(sq_compilebuffer(v, src.data(), (SQInteger)src.size(), "test", raise ? SQTrue : SQFalse))) {
            sq_settop(v, top);
            return false;
        }
        sq_pushroottable(v);
        bool ok = SQ_SUCCEEDED(sq_call(v, 1, SQFalse, raise ? SQTrue : SQFalse));
        sq_settop(v, top);
        return ok;
    }
    // Runs src and returns what it printed; failures are reported as "ERROR: <last error>".
    std::string Eval(const std::string &src) {
        Out().clear();
        if (!Run(src, false)) return "ERROR: " + LastError();
        return Out();
    }
    std::string LastError() {
        sq_getlasterror(v);
        const SQChar *s = "";
        std::string r;
        if (SQ_SUCCEEDED(sq_getstring(v, -1, &s))) r = s;
        else r = "<non-string error>";
        sq_pop(v, 1);
        return r;
    }
    void SetGlobalFunction(const char *name, SQFUNCTION f) {
        sq_pushroottable(v);
        sq_pushstring(v, name, -1);
        sq_newclosure(v, f, 0);
        sq_newslot(v, -3, SQFalse);
        sq_pop(v, 1);
    }

    HSQUIRRELVM v = nullptr;
};
