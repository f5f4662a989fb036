#include "sqstdaux.h"

#include <cinttypes>
#include <cstdio>
#include <string>

namespace {

// The print hooks are printf-like; everything goes through "%s" so that
// script text containing '%' is printed as it is.
void emit(HSQUIRRELVM v, const std::string& text) {
    SQPRINTFUNCTION pf = sq_geterrorfunc(v);
    if (pf) pf(v, "%s", text.c_str());
}

// A text of the script's own (a name, a string local) is cut to this many
// bytes (the error itself to kErrorShown), so one huge string
// cannot make the report huge.
constexpr std::size_t kTextShown = 200;
constexpr std::size_t kErrorShown = 1000;

std::string shortened(const char* text, std::size_t len, std::size_t most = kTextShown) {
    if (len <= most) return std::string(text, len);
    return std::string(text, most) + "... (" + std::to_string(len) + " bytes)";
}

std::string shortenedText(const char* text, std::size_t most = kTextShown) {
    return shortened(text, std::char_traits<char>::length(text), most);
}

std::string describeLocal(HSQUIRRELVM v, const char* name) {
    std::string line = "[";
    line += shortenedText(name);
    line += "] ";
    char buf[64];
    switch (sq_gettype(v, -1)) {
        case OT_NULL: line += "NULL"; break;
        case OT_INTEGER: {
            SQInteger i = 0;
            sq_getinteger(v, -1, &i);
            std::snprintf(buf, sizeof buf, "%" PRId64, static_cast<std::int64_t>(i));
            line += buf;
            break;
        }
        case OT_FLOAT: {
            SQFloat f = 0;
            sq_getfloat(v, -1, &f);
            std::snprintf(buf, sizeof buf, "%.14g", static_cast<double>(f));
            line += buf;
            break;
        }
        case OT_USERPOINTER: line += "USERPOINTER"; break;
        case OT_STRING: {
            const SQChar* s = nullptr;
            SQInteger len = 0;
            sq_getstringandsize(v, -1, &s, &len);
            line += '"';
            if (s) line += shortened(s, static_cast<std::size_t>(len));
            line += '"';
            break;
        }
        case OT_TABLE: line += "TABLE"; break;
        case OT_ARRAY: line += "ARRAY"; break;
        case OT_CLOSURE: line += "CLOSURE"; break;
        case OT_NATIVECLOSURE: line += "NATIVECLOSURE"; break;
        case OT_GENERATOR: line += "GENERATOR"; break;
        case OT_USERDATA: line += "USERDATA"; break;
        case OT_THREAD: line += "THREAD"; break;
        case OT_CLASS: line += "CLASS"; break;
        case OT_INSTANCE: line += "INSTANCE"; break;
        case OT_WEAKREF: line += "WEAKREF"; break;
        case OT_BOOL: {
            SQBool b = SQFalse;
            sq_getbool(v, -1, &b);
            line += b ? "true" : "false";
            break;
        }
        default: line += "UNKNOWN"; break;
    }
    return line + "\n";
}

// Frames below this depth are listed but their locals are not, so a deep
// recursion does not flood the output.
constexpr SQInteger kLocalsDepth = 10;
// A call stack deeper than twice this many frames is listed by its
// innermost and outermost frames, with the count of those left out.
constexpr SQInteger kFramesShownAtEachEnd = 8;
// A frame lists at most this many of its locals, and the whole report at
// most kLocalsShown: a function with thousands of locals is told by its
// first ones.
constexpr SQUnsignedInteger kLocalsPerFrame = 20;
constexpr SQUnsignedInteger kLocalsShown = 60;

SQInteger runtimeErrorHandler(HSQUIRRELVM v) {
    if (!sq_geterrorfunc(v)) return 0;
    const SQChar* err = nullptr;
    if (sq_gettop(v) >= 2 && SQ_SUCCEEDED(sq_getstring(v, 2, &err)) && err)
        emit(v, "\nAN ERROR HAS OCCURRED [" + shortenedText(err, kErrorShown) + "]\n");
    else
        emit(v, "\nAN ERROR HAS OCCURRED [unknown]\n");
    sqstd_printcallstack(v);
    return 0;
}

void compilerErrorHandler(HSQUIRRELVM v, const SQChar* desc, const SQChar* source, SQInteger line,
                          SQInteger column) {
    char buf[64];
    std::snprintf(buf, sizeof buf, " line = (%" PRId64 ") column = (%" PRId64 ") : error ",
                  static_cast<std::int64_t>(line), static_cast<std::int64_t>(column));
    emit(v, std::string(source ? source : "") + buf + (desc ? desc : "") + "\n");
}

}  // namespace

void sqstd_printcallstack(HSQUIRRELVM v) {
    if (!sq_geterrorfunc(v)) return;
    std::string out = "\nCALLSTACK\n";
    SQStackInfos si;
    // When the dump is asked for by a native function (the error handler, or
    // a host function), that frame is not part of the script's story.
    SQInteger first = 0;
    if (SQ_SUCCEEDED(sq_stackinfos(v, 0, &si)) && si.line < 0) first = 1;
    SQInteger depth = first;
    while (SQ_SUCCEEDED(sq_stackinfos(v, depth, &si))) ++depth;
    const SQInteger frames = depth - first;
    for (SQInteger level = first; level < depth; ++level) {
        // A runaway recursion is told by where it started and where it
        // ended; the thousands of frames between say nothing more.
        if (frames > kFramesShownAtEachEnd * 2 && level == first + kFramesShownAtEachEnd) {
            const SQInteger skipped = frames - kFramesShownAtEachEnd * 2;
            out += "*... " + std::to_string(skipped) + " more frames ...\n";
            level = depth - kFramesShownAtEachEnd - 1;
            continue;
        }
        sq_stackinfos(v, level, &si);
        char buf[64];
        std::snprintf(buf, sizeof buf, " line [%" PRId64 "]\n", static_cast<std::int64_t>(si.line));
        out += "*FUNCTION [";
        out += shortenedText(si.funcname ? si.funcname : "unknown");
        out += "()] ";
        out += shortenedText(si.source ? si.source : "unknown");
        out += buf;
    }
    out += "\nLOCALS\n";
    SQUnsignedInteger shown = 0;
    for (SQInteger level = first; level < first + kLocalsDepth && shown < kLocalsShown; ++level) {
        for (SQUnsignedInteger seq = 0;; ++seq) {
            const SQChar* name = sq_getlocal(v, static_cast<SQUnsignedInteger>(level), seq);
            if (!name) break;
            if (seq == kLocalsPerFrame || shown == kLocalsShown) {
                sq_pop(v, 1);
                out += "*... more locals of this frame left out ...\n";
                break;
            }
            out += describeLocal(v, name);
            sq_pop(v, 1);
            ++shown;
        }
    }
    emit(v, out);
}

void sqstd_seterrorhandlers(HSQUIRRELVM v) {
    sq_setcompilererrorhandler(v, compilerErrorHandler);
    sq_newclosure(v, runtimeErrorHandler, 0);
    sq_setnativeclosurename(v, -1, "errorhandler");
    sq_seterrorhandler(v);
}
