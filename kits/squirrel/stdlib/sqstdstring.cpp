/*
 * Gives scripts string functions and a regexp class, and gives C++ callers formatting and regular
 * expressions through the sqstd_ functions. Script functions view their arguments in place, report
 * the cost of longer work to the watch, and return SQ_ERROR when it refuses. Both regular
 * expression interfaces wrap sqstd::Regex: script instances own one through their instance pointer
 * and release hook, C++ callers through an SQRex. Captures live inside the Regex, so they must be
 * read after a search and before the next one on the same object.
 */
#include "sqstdstring.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "Format.h"
#include "Registration.h"
#include "Regex.h"
#include "Watch.h"

// Handle for C++ callers, joining a compiled pattern with what sqstd_rex_getsubexp needs to know
// about the last run.
struct SQRex {
    std::unique_ptr<sqstd::Regex> re;
    // Borrowed, not copied: the caller must keep the text alive while it asks for subexpressions.
    const SQChar* text = nullptr;
    // Guards the captures, which mean nothing for the current text unless the last run matched.
    bool matched = false;
};

namespace {

// Converting an out-of-range float to an integer is undefined in C++; %d of
// such a value saturates instead.
std::int64_t saturatingInteger(double f) {
    // NaN fails both comparisons below and would reach the cast, so it is caught first.
    if (std::isnan(f)) return 0;
    // The literal rounds to 2^63 as a double, the first value that does not fit, hence >= and not
    // >. So 1e19 gives INT64_MAX, while 3.9 passes through and truncates to 3.
    if (f >= 9223372036854775807.0) return INT64_MAX;
    if (f <= -9223372036854775808.0) return INT64_MIN;
    return static_cast<std::int64_t>(f);
}

// Reads stack values for format(): numbers convert both ways, bools only to
// a float (0 or 1), only strings satisfy %s.
class StackArguments : public sqstd::FormatArguments {
public:
    // With the format string at 2, first is 3: a top of 4 means two arguments, a top of 2 means
    // none. The test keeps a smaller top from wrapping to a huge unsigned count.
    StackArguments(HSQUIRRELVM v, SQInteger first) : v_(v), first_(first) {
        SQInteger top = sq_gettop(v);
        count_ = top >= first ? static_cast<std::size_t>(top - first + 1) : 0;
    }
    std::size_t count() const override { return count_; }
    // Returns false and leaves out untouched for any other type, bools and strings included.
    bool integer(std::size_t n, std::int64_t& out) override {
        SQInteger idx = index(n);
        SQObjectType t = sq_gettype(v_, idx);
        if (t == OT_INTEGER) {
            SQInteger i = 0;
            sq_getinteger(v_, idx, &i);
            out = i;
            return true;
        }
        if (t == OT_FLOAT) {
            SQFloat f = 0;
            sq_getfloat(v_, idx, &f);
            out = saturatingInteger(f);
            return true;
        }
        return false;
    }
    bool number(std::size_t n, double& out) override {
        SQInteger idx = index(n);
        SQObjectType t = sq_gettype(v_, idx);
        if (t == OT_FLOAT) {
            SQFloat f = 0;
            sq_getfloat(v_, idx, &f);
            out = f;
            return true;
        }
        std::int64_t i = 0;
        if (t == OT_INTEGER && integer(n, i)) {
            out = static_cast<double>(i);
            return true;
        }
        if (t == OT_BOOL) {
            SQBool b = SQFalse;
            sq_getbool(v_, idx, &b);
            out = b ? 1.0 : 0.0;
            return true;
        }
        return false;
    }
    bool string(std::size_t n, std::string& out) override {
        const SQChar* s = nullptr;
        SQInteger len = 0;
        if (sq_gettype(v_, index(n)) != OT_STRING || SQ_FAILED(sq_getstringandsize(v_, index(n), &s, &len)))
            return false;
        // Copies by length, so zero bytes inside a script string are kept.
        out.assign(s, static_cast<std::size_t>(len));
        return true;
    }

private:
    // Maps a zero-based argument number to its stack slot: with first at 3, argument 1 is at index
    // 4.
    SQInteger index(std::size_t n) const { return first_ + static_cast<SQInteger>(n); }
    HSQUIRRELVM v_;
    SQInteger first_;
    std::size_t count_;
};

// The view points into the script's own string, so it holds only while that value stays alive, as
// an argument does during the call. A value that is not a string gives an empty view.
std::string_view stringArg(HSQUIRRELVM v, SQInteger idx) {
    const SQChar* s = nullptr;
    SQInteger len = 0;
    if (SQ_FAILED(sq_getstringandsize(v, idx, &s, &len)) || !s) return {};
    return {s, static_cast<std::size_t>(len)};
}

// Passes the length explicitly because slices are not zero-terminated.
void pushString(HSQUIRRELVM v, std::string_view s) { sq_pushstring(v, s.data(), static_cast<SQInteger>(s.size())); }

// The cast matters: isspace is undefined for negative values, which bytes above 127 become where
// char is signed.
bool isSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// Only narrows the view, without copying; text that is all whitespace ends up empty.
std::string_view leftStripped(std::string_view s) {
    while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
    return s;
}

std::string_view rightStripped(std::string_view s) {
    while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
    return s;
}

SQInteger str_format(HSQUIRRELVM v) {
    SQChar* out = nullptr;
    SQInteger len = 0;
    // On failure sqstd_format has already raised the error, so it is only passed on.
    if (SQ_FAILED(sqstd_format(v, 2, &len, &out))) return SQ_ERROR;
    // Told after the work: a format's text is no longer than its arguments.
    if (!sqstd::watchBytes(v, static_cast<std::size_t>(len))) return SQ_ERROR;
    // The text sits in the VM's scratch buffer, which later calls may reuse; pushing it makes the
    // lasting string.
    sq_pushstring(v, out, len);
    return 1;
}

// The string functions below cost a pass over their text, told before it.
bool watchText(HSQUIRRELVM v, std::string_view s) { return sqstd::watchBytes(v, s.size()); }

SQInteger str_strip(HSQUIRRELVM v) {
    if (!watchText(v, stringArg(v, 2))) return SQ_ERROR;
    pushString(v, rightStripped(leftStripped(stringArg(v, 2))));
    return 1;
}

SQInteger str_lstrip(HSQUIRRELVM v) {
    if (!watchText(v, stringArg(v, 2))) return SQ_ERROR;
    pushString(v, leftStripped(stringArg(v, 2)));
    return 1;
}

SQInteger str_rstrip(HSQUIRRELVM v) {
    if (!watchText(v, stringArg(v, 2))) return SQ_ERROR;
    pushString(v, rightStripped(stringArg(v, 2)));
    return 1;
}

// Empty pieces between adjacent separators are kept; a trailing empty piece is not.
SQInteger str_split(HSQUIRRELVM v) {
    // Each character of the second argument is a separator by itself. "a,b;c" split by ",;" gives
    // "a", "b", "c", and "a,,b," split by "," gives "a", "", "b".
    std::string_view s = stringArg(v, 2);
    std::string_view seps = stringArg(v, 3);
    if (seps.empty()) return sq_throwerror(v, "empty separators string");
    if (!watchText(v, s)) return SQ_ERROR;
    sq_newarray(v, 0);
    std::size_t start = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (seps.find(s[i]) == std::string_view::npos) continue;
        // each piece is a new string: a text of separators makes millions
        if (!sqstd::watchSteps(v, 1)) return SQ_ERROR;
        pushString(v, s.substr(start, i - start));
        sq_arrayappend(v, -2);
        start = i + 1;
    }
    // Adds the text after the last separator. For "a," start is 2, equal to the size, so nothing
    // is added; an empty text gives an empty array.
    if (start < s.size()) {
        pushString(v, s.substr(start));
        sq_arrayappend(v, -2);
    }
    return 1;
}

SQInteger str_escape(HSQUIRRELVM v) {
    std::string_view s = stringArg(v, 2);
    // Worst case: one byte becomes the four characters of \xnn.
    if (!sqstd::watchBytes(v, 4 * s.size())) return SQ_ERROR;
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        // control characters (tab and newline too) become \xnn
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '"': out += "\\\""; break;
            case '\'': out += "\\'"; break;
            default:
                if (std::isprint(static_cast<unsigned char>(c))) {
                    out += c;
                } else {
                    char buf[8];
                    // Going through unsigned char stops sign extension: byte 0xE9 prints as \xe9,
                    // not \xffffffe9. That also keeps the result at four characters plus the
                    // terminator, within buf.
                    std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned>(static_cast<unsigned char>(c)));
                    out += buf;
                }
        }
    }
    pushString(v, out);
    return 1;
}

SQInteger str_startswith(HSQUIRRELVM v) {
    std::string_view s = stringArg(v, 2), prefix = stringArg(v, 3);
    // substr clamps its length, so a text shorter than the prefix simply compares unequal. An
    // empty prefix matches.
    sq_pushbool(v, s.substr(0, prefix.size()) == prefix);
    return 1;
}

SQInteger str_endswith(HSQUIRRELVM v) {
    std::string_view s = stringArg(v, 2), suffix = stringArg(v, 3);
    // The size test must come first: for a longer suffix the subtraction would wrap and substr
    // would throw.
    sq_pushbool(v, s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix);
    return 1;
}

// ---- the regexp class ----

const char kRegexTag[] = "sqstd_regexp";

// Runs when the script instance is destroyed and frees the pattern that rex_constructor handed
// over.
SQInteger rex_release(SQUserPointer p, SQInteger) {
    delete static_cast<sqstd::Regex*>(p);
    return 1;
}

sqstd::Regex* selfRegex(HSQUIRRELVM v) {
    SQUserPointer p = nullptr;
    // The tag is compared by address, not by its text, so instances of unrelated classes are
    // refused. The result is also null if the instance holds no pattern.
    if (SQ_FAILED(sq_getinstanceup(v, 1, &p, const_cast<char*>(kRegexTag)))) return nullptr;
    return static_cast<sqstd::Regex*>(p);
}

// Declares self in the calling function and returns from it on failure, so it belongs at the top
// of the body as a statement of its own.
#define SQSTD_SELF_REGEX(v)                                             \
    sqstd::Regex* self = selfRegex(v);                                  \
    if (!self) return sq_throwerror(v, "invalid regexp instance")

SQInteger rex_constructor(HSQUIRRELVM v) {
    std::string error;
    auto re = sqstd::Regex::compile(stringArg(v, 2), error);
    if (!re) return sq_throwerror(v, error.c_str());
    // Ownership leaves the unique_ptr here because the instance can hold only a raw pointer. If
    // attaching fails, nothing else knows the pattern and it must be deleted by hand.
    sqstd::Regex* raw = re.release();
    if (SQ_FAILED(sq_setinstanceup(v, 1, raw))) {
        delete raw;
        return sq_throwerror(v, "cannot attach the compiled pattern");
    }
    // Set only once the pointer is attached, since the hook deletes whatever the instance holds.
    sq_setreleasehook(v, 1, rex_release);
    return 0;
}

// A stopped match has its error raised already (the host's budget).
SQInteger stepLimitError(HSQUIRRELVM v, sqstd::Regex::Result r) {
    if (r == sqstd::Regex::Result::Stopped) return SQ_ERROR;
    return sq_throwerror(v, "regexp too complex: step limit reached");
}

// Must be tested before the result is read as match or no match: in these two cases the matcher
// gave up without an answer.
bool unfinished(sqstd::Regex::Result r) {
    return r == sqstd::Regex::Result::StepLimit || r == sqstd::Regex::Result::Stopped;
}

// A match's steps are told to the watch as they go; a step of the matcher
// costs about a tenth of a loop iteration.
void watchMatches(HSQUIRRELVM v, sqstd::Regex& re) {
    // The callback captures v and stays in the Regex after the call, so match, search and capture
    // each install it anew for the VM that is calling now.
    re.setStepCheck([v] { return sqstd::watchSteps(v, sqstd::Regex::kStepsPerCheck / 8); });
}

// Reads an optional start position, 0 if absent. The end itself is allowed: for a text of length
// 3, positions 0 to 3 pass, while -1 and 4 return false.
bool startArg(HSQUIRRELVM v, SQInteger idx, std::size_t len, std::size_t& start) {
    start = 0;
    if (sq_gettop(v) < idx) return true;
    SQInteger s = 0;
    sq_getinteger(v, idx, &s);
    if (s < 0 || static_cast<std::size_t>(s) > len) return false;
    start = static_cast<std::size_t>(s);
    return true;
}

void pushSpan(HSQUIRRELVM v, const sqstd::Regex::Span& sp) {
    sq_newtable(v);
    sq_pushstring(v, "begin", -1);
    // A group that took no part in the match has a negative begin and is shown as begin 0, end 0.
    // Scripts cannot tell it from an empty match at position 0.
    sq_pushinteger(v, sp.begin < 0 ? 0 : sp.begin);
    sq_newslot(v, -3, SQFalse);
    sq_pushstring(v, "end", -1);
    sq_pushinteger(v, sp.begin < 0 ? 0 : sp.end);
    sq_newslot(v, -3, SQFalse);
}

SQInteger rex_match(HSQUIRRELVM v) {
    SQSTD_SELF_REGEX(v);
    watchMatches(v, *self);
    auto r = self->match(stringArg(v, 2));
    if (unfinished(r)) return stepLimitError(v, r);
    sq_pushbool(v, r == sqstd::Regex::Result::Match);
    return 1;
}

SQInteger rex_search(HSQUIRRELVM v) {
    SQSTD_SELF_REGEX(v);
    std::string_view s = stringArg(v, 2);
    std::size_t start = 0;
    if (!startArg(v, 3, s.size(), start)) return sq_throwerror(v, "invalid starting position");
    watchMatches(v, *self);
    auto r = self->search(s, start);
    if (unfinished(r)) return stepLimitError(v, r);
    // Returning 0 without an error hands the script null.
    if (r == sqstd::Regex::Result::NoMatch) return 0;
    pushSpan(v, self->captures()[0]);
    return 1;
}

SQInteger rex_capture(HSQUIRRELVM v) {
    SQSTD_SELF_REGEX(v);
    std::string_view s = stringArg(v, 2);
    std::size_t start = 0;
    // nothing can be captured from past the end of the text
    if (sq_gettop(v) >= 3 && sq_gettype(v, 3) == OT_INTEGER) {
        // Differs from search, which raises an error here. On "abc", an integer start of 4 returns
        // null, 3 is searched, and -1 goes on to startArg and raises the error.
        SQInteger from = 0;
        sq_getinteger(v, 3, &from);
        if (from > static_cast<SQInteger>(s.size())) return 0;
    }
    if (!startArg(v, 3, s.size(), start)) return sq_throwerror(v, "invalid starting position");
    watchMatches(v, *self);
    auto r = self->search(s, start);
    if (unfinished(r)) return stepLimitError(v, r);
    if (r == sqstd::Regex::Result::NoMatch) return 0;
    sq_newarray(v, 0);
    // Entry 0 is the whole match. Unmatched groups are still appended, so array positions stay
    // equal to group numbers.
    for (const auto& sp : self->captures()) {
        pushSpan(v, sp);
        sq_arrayappend(v, -2);
    }
    return 1;
}

SQInteger rex_subexpcount(HSQUIRRELVM v) {
    SQSTD_SELF_REGEX(v);
    sq_pushinteger(v, static_cast<SQInteger>(self->subExpressionCount()));
    return 1;
}

SQInteger rex_typeof(HSQUIRRELVM v) {
    // Answers the _typeof metamethod, so typeof on an instance gives "regexp" and not "instance".
    sq_pushstring(v, "regexp", -1);
    return 1;
}

// A negative count is a minimum: -2 requires `this` and the text and leaves the start position
// optional. The "x" masks demand an instance as `this`.
const SQRegFunction kRegexMethods[] = {
    {"constructor", rex_constructor, 2, ".s"},
    {"search", rex_search, -2, ".sn"},
    {"match", rex_match, 2, ".s"},
    {"capture", rex_capture, -2, ".sn"},
    {"subexpcount", rex_subexpcount, 1, "x"},
    {"_typeof", rex_typeof, 1, "x"},
    {nullptr, nullptr, 0, nullptr},
};

const SQRegFunction kStringFunctions[] = {
    {"format", str_format, -2, ".s"},
    {"strip", str_strip, 2, ".s"},
    {"lstrip", str_lstrip, 2, ".s"},
    {"rstrip", str_rstrip, 2, ".s"},
    {"split", str_split, 3, ".ss"},
    {"escape", str_escape, 2, ".s"},
    {"startswith", str_startswith, 3, ".ss"},
    {"endswith", str_endswith, 3, ".ss"},
    {nullptr, nullptr, 0, nullptr},
};

// Keeps the last compile error so the pointer given to the caller outlives the call. It is valid
// until the next failed compile on the same thread.
thread_local std::string gRexError;

}  // namespace

// Formats the string at the given index with the values above it on the stack. Index -1 with five
// values becomes 5, leaving no arguments. The stack is not changed on success; the result comes
// back through the pointers.
SQRESULT sqstd_format(HSQUIRRELVM v, SQInteger nformatstringidx, SQInteger* outlen, SQChar** output) {
    // The arguments follow the format string, so a relative index is made
    // absolute before counting them.
    if (nformatstringidx < 0) nformatstringidx = sq_gettop(v) + nformatstringidx + 1;
    const SQChar* fmt = nullptr;
    SQInteger fmtLen = 0;
    if (SQ_FAILED(sq_getstringandsize(v, nformatstringidx, &fmt, &fmtLen)))
        return sq_throwerror(v, "format string expected");
    StackArguments args(v, nformatstringidx + 1);
    std::string out, error;
    if (!sqstd::formatString({fmt, static_cast<std::size_t>(fmtLen)}, args, out, error))
        return sq_throwerror(v, error.c_str());
    // The buffer belongs to the VM: callers must not free it and should copy the text before the
    // scratch pad is used again. The extra byte is for the terminator, which outlen does not
    // count.
    SQChar* dest = sq_getscratchpad(v, static_cast<SQInteger>(out.size() + 1));
    if (!dest) return sq_throwerror(v, "out of memory");
    std::memcpy(dest, out.data(), out.size());
    dest[out.size()] = '\0';
    if (outlen) *outlen = static_cast<SQInteger>(out.size());
    if (output) *output = dest;
    return SQ_OK;
}

// Expects the target table or class on top of the stack and leaves it there on success.
SQRESULT sqstd_register_stringlib(HSQUIRRELVM v) {
    if (sq_gettype(v, -1) != OT_TABLE && sq_gettype(v, -1) != OT_CLASS) return SQ_ERROR;
    sq_pushstring(v, "regexp", -1);
    if (SQ_FAILED(sq_newclass(v, SQFalse))) {
        // Removes the name pushed above, so the caller's stack is as it was.
        sq_pop(v, 1);
        return SQ_ERROR;
    }
    // Without this tag selfRegex would refuse every instance.
    sq_settypetag(v, -1, const_cast<char*>(kRegexTag));
    sqstd::registerFunctions(v, kRegexMethods);
    // Takes the name and the class off the stack, putting the target back on top for the string
    // functions that follow.
    if (SQ_FAILED(sq_newslot(v, -3, SQFalse))) return SQ_ERROR;
    sqstd::registerFunctions(v, kStringFunctions);
    return SQ_OK;
}

// Returns null on failure, with the message in error if the caller asked for it. A returned handle
// belongs to the caller, who ends it with sqstd_rex_free.
SQRex* sqstd_rex_compile(const SQChar* pattern, const SQChar** error) {
    if (!pattern) {
        gRexError = "null pattern";
        if (error) *error = gRexError.c_str();
        return nullptr;
    }
    std::string err;
    auto re = sqstd::Regex::compile(pattern, err);
    if (!re) {
        gRexError = err;
        if (error) *error = gRexError.c_str();
        return nullptr;
    }
    auto* rex = new SQRex;
    rex->re = std::move(re);
    return rex;
}

void sqstd_rex_free(SQRex* exp) { delete exp; }

SQBool sqstd_rex_match(SQRex* exp, const SQChar* text) {
    if (!exp || !text) return SQFalse;
    exp->text = text;
    // Hitting the step limit also counts as no match here; the caller cannot tell the two apart.
    exp->matched = exp->re->match(text) == sqstd::Regex::Result::Match;
    return exp->matched ? SQTrue : SQFalse;
}

SQBool sqstd_rex_searchrange(SQRex* exp, const SQChar* text_begin, const SQChar* text_end,
                             const SQChar** out_begin, const SQChar** out_end) {
    // The range needs no terminator, and an empty one is still searched. On failure the out
    // pointers are left untouched.
    if (!exp || !text_begin || text_end < text_begin) return SQFalse;
    exp->text = text_begin;
    std::string_view text(text_begin, static_cast<std::size_t>(text_end - text_begin));
    exp->matched = exp->re->search(text) == sqstd::Regex::Result::Match;
    if (!exp->matched) return SQFalse;
    const auto& whole = exp->re->captures()[0];
    // Captures are offsets from the start of the text, turned into pointers into the caller's own
    // buffer.
    if (out_begin) *out_begin = text_begin + whole.begin;
    if (out_end) *out_end = text_begin + whole.end;
    return SQTrue;
}

SQBool sqstd_rex_search(SQRex* exp, const SQChar* text, const SQChar** out_begin, const SQChar** out_end) {
    // strlen needs a real string, so null is caught here; exp is checked by the call below.
    if (!text) return SQFalse;
    return sqstd_rex_searchrange(exp, text, text + std::strlen(text), out_begin, out_end);
}

SQInteger sqstd_rex_getsubexpcount(SQRex* exp) {
    return exp ? static_cast<SQInteger>(exp->re->subExpressionCount()) : 0;
}

SQBool sqstd_rex_getsubexp(SQRex* exp, SQInteger n, SQRexMatch* subexp) {
    if (!exp || !subexp || n < 0 || n >= sqstd_rex_getsubexpcount(exp)) return SQFalse;
    const auto& sp = exp->re->captures()[static_cast<std::size_t>(n)];
    // A valid group without a match still returns SQTrue, with a null begin and length 0, so
    // callers must test begin as well as the result.
    if (!exp->matched || sp.begin < 0) {
        subexp->begin = nullptr;
        subexp->len = 0;
    } else {
        subexp->begin = exp->text + sp.begin;
        subexp->len = sp.end - sp.begin;
    }
    return SQTrue;
}
