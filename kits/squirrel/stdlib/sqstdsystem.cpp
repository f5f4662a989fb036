#include "sqstdsystem.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include <sys/wait.h>

#include "Registration.h"

namespace {

const SQChar* argString(HSQUIRRELVM v, SQInteger idx) {
    const SQChar* s = "";
    sq_getstring(v, idx, &s);
    return s;
}

// Seconds of processor time the process has used since it started.
SQInteger system_clock(HSQUIRRELVM v) {
    sq_pushfloat(v, static_cast<SQFloat>(std::clock()) / static_cast<SQFloat>(CLOCKS_PER_SEC));
    return 1;
}

// Seconds since 1970-01-01 00:00:00 UTC.
SQInteger system_time(HSQUIRRELVM v) {
    sq_pushinteger(v, static_cast<SQInteger>(std::time(nullptr)));
    return 1;
}

void setSlot(HSQUIRRELVM v, const char* name, SQInteger value) {
    sq_pushstring(v, name, -1);
    sq_pushinteger(v, value);
    sq_newslot(v, -3, SQFalse);
}

// date([time [, format]]): the calendar fields of time (default now), in
// local time ('l', the default) or UTC ('u').
SQInteger system_date(HSQUIRRELVM v) {
    const SQInteger args = sq_gettop(v);
    std::time_t t = std::time(nullptr);
    if (args > 1) {
        SQInteger given = 0;
        sq_getinteger(v, 2, &given);
        t = static_cast<std::time_t>(given);
    }
    SQInteger format = 'l';
    if (args > 2) sq_getinteger(v, 3, &format);
    if (format != 'l' && format != 'u') return sq_throwerror(v, "date: the format is 'l' (local time) or 'u' (UTC)");
    std::tm fields{};
    const bool ok = format == 'u' ? gmtime_r(&t, &fields) != nullptr : localtime_r(&t, &fields) != nullptr;
    if (!ok) return sq_throwerror(v, "date: the time cannot be told as a date");
    sq_newtable(v);
    setSlot(v, "sec", fields.tm_sec);
    setSlot(v, "min", fields.tm_min);
    setSlot(v, "hour", fields.tm_hour);
    setSlot(v, "day", fields.tm_mday);
    setSlot(v, "month", fields.tm_mon);
    setSlot(v, "year", static_cast<SQInteger>(fields.tm_year) + 1900);
    setSlot(v, "wday", fields.tm_wday);
    setSlot(v, "yday", fields.tm_yday);
    return 1;
}

// The value of an environment variable, null when it is not set.
SQInteger system_getenv(HSQUIRRELVM v) {
    const char* value = std::getenv(argString(v, 2));
    if (value == nullptr) {
        sq_pushnull(v);
    } else {
        sq_pushstring(v, value, -1);
    }
    return 1;
}

SQInteger failed(HSQUIRRELVM v, const char* what, const char* path) {
    const std::string message = std::string(what) + " '" + path + "': " + std::strerror(errno);
    return sq_throwerror(v, message.c_str());
}

SQInteger system_remove(HSQUIRRELVM v) {
    const char* path = argString(v, 2);
    if (std::remove(path) != 0) return failed(v, "remove: cannot remove", path);
    return 0;
}

SQInteger system_rename(HSQUIRRELVM v) {
    const char* from = argString(v, 2);
    if (std::rename(from, argString(v, 3)) != 0) return failed(v, "rename: cannot rename", from);
    return 0;
}

// Runs a command through the shell; its exit status, or -1 when the shell
// could not run it or it did not exit (a signal ended it).
SQInteger system_system(HSQUIRRELVM v) {
    std::fflush(nullptr);
    const int status = std::system(argString(v, 2));
    sq_pushinteger(v, status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    return 1;
}

const SQRegFunction kSystemFunctions[] = {
    {"clock", system_clock, 1, nullptr},      {"time", system_time, 1, nullptr},
    {"date", system_date, -1, ".ni"},         {"getenv", system_getenv, 2, ".s"},
    {"remove", system_remove, 2, ".s"},       {"rename", system_rename, 3, ".ss"},
    {"system", system_system, 2, ".s"},       {nullptr, nullptr, 0, nullptr},
};

}  // namespace

SQRESULT sqstd_register_systemlib(HSQUIRRELVM v) {
    if (sq_gettype(v, -1) != OT_TABLE && sq_gettype(v, -1) != OT_CLASS) return SQ_ERROR;
    sqstd::registerFunctions(v, kSystemFunctions);
    return SQ_OK;
}
