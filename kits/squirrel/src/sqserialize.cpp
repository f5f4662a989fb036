/*
 * Converts a Squirrel closure to a byte stream and rebuilds a closure from one. Writing gathers
 * the whole stream in memory before the caller's write function first runs: a header, the function
 * prototype with its nested functions, the default parameter values and a checksum. Reading walks
 * the same fields in the same order, so a change to one side must be mirrored in the other. Each
 * prototype is verified once its nested functions have been read, first operand by operand, then
 * by following its control flow with sets of possible register kinds. The closure is created and
 * pushed only after the checksum has matched.
 */
#include "sqserialize.h"
#include "sqcstack.h"

#include "sqopcodes.h"
#include "sqvm.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace {

constexpr uint16_t kStreamTag = SQ_BYTECODE_STREAM_TAG;
constexpr uint8_t kMagic[4] = {'G', 'S', 'Q', 'B'};
// Reader::header accepts exactly this value. A change to the order or width of a field needs a new
// number, because an older stream would otherwise be cut at the wrong field boundaries.
constexpr uint32_t kFormatVersion = 1;

// Limits on what a stream may describe. They sit well above anything the
// compiler produces and keep a hostile stream from asking for unbounded
// memory, recursion or verification time.
constexpr uint32_t kMaxInstructions = 1u << 22;
// Writer and Reader check against the same limits, so a count that could not be read back is
// already refused when the closure is written.
constexpr uint32_t kMaxLiterals = 1u << 20;
constexpr uint32_t kMaxFunctions = 1u << 16;
constexpr uint32_t kMaxLocalInfos = 1u << 20;
constexpr uint32_t kMaxLineInfos = 1u << 22;
constexpr uint32_t kMaxParameters = 1u << 16;
constexpr uint32_t kMaxOuters = 1u << 16;
// Register indices end at the stack size minus one, so with this cap the highest is 0xFFFE. It
// fits the 16-bit operand a, and 0xFFFF, the value of SQ_NO_TARGET, can never pass as a register.
constexpr uint32_t kMaxStackSize = 0xFFFF;
constexpr uint32_t kMaxStringLength = 1u << 24;
// The outermost function has depth 0, so a chain of nested functions may occupy depths 0 to 256.
constexpr int kMaxFunctionDepth = 256;
// The register-type analysis keeps one byte per tracked register per instruction.
constexpr uint64_t kMaxVerifyCells = 1ull << 24;
// Each visit to an instruction costs one unit plus one per tracked register. With 15 tracked
// registers a visit costs 16, which leaves room for about 2^24 visits.
constexpr uint64_t kMaxVerifyWork = 1ull << 28;

// These numbers are stored in the stream, so renumbering one changes the meaning of streams
// already written.
enum ObjectTag : uint8_t { TAG_NULL = 0, TAG_BOOL = 1, TAG_INTEGER = 2, TAG_FLOAT = 3, TAG_STRING = 4 };
enum FunctionFlags : uint8_t { FLAG_VARPARAMS = 1, FLAG_GENERATOR = 2 };

constexpr uint32_t kFnvOffset = 2166136261u;
constexpr uint32_t kFnvPrime = 16777619u;

// 32-bit FNV-1a, with the multiplication wrapping modulo 2^32. The running value h comes in from
// the caller, so hashing data piece by piece gives the same result as hashing it at once. Reader
// depends on this, since it hashes every read separately while the writer hashes one buffer.
uint32_t fnv(uint32_t h, const uint8_t *p, size_t n) {
    for (size_t i = 0; i < n; i++) h = (h ^ p[i]) * kFnvPrime;
    return h;
}

// Copies the bit pattern instead of converting the number, so negative zero and NaN payloads
// survive. U must be as wide as SQFloat, which the assertion enforces and FloatBits selects.
template <typename U>
U floatBits(SQFloat f) {
    static_assert(sizeof(U) == sizeof(SQFloat));
    U u;
    memcpy(&u, &f, sizeof u);
    return u;
}
using FloatBits = std::conditional_t<sizeof(SQFloat) == 4, uint32_t, uint64_t>;

// ---------------------------------------------------------------- writing
class Writer {
public:
    std::vector<uint8_t> out;
    std::string error;

    void u8(uint8_t v) { out.push_back(v); }
    // Emits the low bytes first whatever the byte order of the host: 0x1234 in two bytes becomes
    // 34 12. Signed values are cast by the caller, so a jump offset of -1 is written as four FF
    // bytes.
    void uint(uint64_t v, int bytes) {
        for (int i = 0; i < bytes; i++) out.push_back((uint8_t)(v >> (8 * i)));
    }
    void u16(uint16_t v) { uint(v, 2); }
    void u32(uint32_t v) { uint(v, 4); }

    // Keeps the first message only. Callers further up just pass false along, and the reason
    // closest to the problem survives. Returning false lets a check report and leave in one
    // statement.
    bool fail(const std::string &msg) {
        if (error.empty()) error = msg;
        return false;
    }

    // Checks the size before narrowing it to 32 bits, so an oversized container is refused and
    // never written with a truncated count.
    bool count(size_t n, uint32_t limit, const char *what) {
        if (n > limit) return fail(std::string("function has too many ") + what + " to serialize");
        u32((uint32_t)n);
        return true;
    }

    // A value is a tag byte followed by its payload; null has no payload. With an 8-byte SQInteger
    // the integer 5 takes nine bytes: 02, 05 and seven zeros. Other types, such as a table used as
    // a default parameter value, make the whole write fail.
    bool object(const SQObject &o, const char *what) {
        switch (sq_type(o)) {
        case OT_NULL: u8(TAG_NULL); return true;
        case OT_BOOL: u8(TAG_BOOL); u8(_integer(o) ? 1 : 0); return true;
        case OT_INTEGER: u8(TAG_INTEGER); uint((uint64_t)_integer(o), sizeof(SQInteger)); return true;
        case OT_FLOAT: u8(TAG_FLOAT); uint(floatBits<FloatBits>(_float(o)), sizeof(SQFloat)); return true;
        case OT_STRING: {
            SQString *s = _string(o);
            if ((uint64_t)s->_len > kMaxStringLength) return fail("string too long to serialize");
            u8(TAG_STRING);
            u32((uint32_t)s->_len);
            out.insert(out.end(), (const uint8_t *)s->_val, (const uint8_t *)s->_val + s->_len);
            return true;
        }
        default:
            return fail(std::string("cannot serialize a ") + GetTypeName(o) + " " + what);
        }
    }

    // The field order matters to Reader::function. The stack size and the free variables must come
    // before the nested functions, because the free variables of a nested function are checked
    // against those of its parent while it is being read. A failure may leave out half filled, so
    // the buffer is usable only when this returns true.
    bool function(const SQFunctionProto &f, int depth) {
        if (depth > kMaxFunctionDepth || SQCStack::Low()) return fail("functions nested too deeply to serialize");
        if (!object(f._sourcename, "source name") || !object(f._name, "function name")) return false;
        if (!count(f._literals.size(), kMaxLiterals, "literals")) return false;
        for (auto &l : f._literals)
            if (!object(l, "literal")) return false;
        if (!count(f._parameters.size(), kMaxParameters, "parameters")) return false;
        for (auto &p : f._parameters)
            if (!object(p, "parameter name")) return false;
        u32((uint32_t)f._nparameters);
        u32((uint32_t)f._ndefaultparams);
        if (f._stacksize < 0 || (uint64_t)f._stacksize > kMaxStackSize) return fail("function stack too large to serialize");
        u32((uint32_t)f._stacksize);
        // Both properties share one byte: a variadic generator is stored as 1 | 2 = 3.
        u8((uint8_t)((f._varparams ? FLAG_VARPARAMS : 0) | (f._bgenerator ? FLAG_GENERATOR : 0)));
        if (!count(f._outervalues.size(), kMaxOuters, "free variables")) return false;
        for (auto &ov : f._outervalues) {
            if (!object(ov.name, "free variable name")) return false;
            u8((uint8_t)ov.type);
            u32((uint32_t)ov.src);
        }
        if (!count(f._localvarinfos.size(), kMaxLocalInfos, "local variables")) return false;
        for (auto &lv : f._localvarinfos) {
            if (!object(lv.name, "local variable name")) return false;
            u32((uint32_t)lv.start_op);
            u32((uint32_t)lv.end_op);
            u32((uint32_t)lv.pos);
        }
        if (!count(f._lineinfos.size(), kMaxLineInfos, "line entries")) return false;
        for (auto &li : f._lineinfos) {
            uint((uint64_t)li.line, sizeof(SQInteger));
            u32((uint32_t)li.op);
        }
        if (!count(f._instructions.size(), kMaxInstructions, "instructions")) return false;
        for (auto &ins : f._instructions) {
            u8(ins.op);
            u8(ins.x);
            u16(ins.a);
            u32((uint32_t)ins.b);
            u32((uint32_t)ins.c);
        }
        if (!count(f._functions.size(), kMaxFunctions, "nested functions")) return false;
        for (auto &fn : f._functions)
            if (!function(*_funcproto(fn), depth + 1)) return false;
        return true;
    }
};

// ---------------------------------------------------------------- verifying
// Register contents the analysis tells apart. A register holds a set of these;
// joining two paths unions the sets.
enum : uint8_t {
    // The bits combine, so 1 | 2 = 3 means null on one path and an array on another. K_CAPTURED
    // says nothing about the value; it marks the register itself, and therefore set() and
    // clobberAbove() carry it over while they replace the other bits.
    K_NULL = 1,
    K_ARRAY = 2,
    K_ITER = 4,      // a foreach position that belongs to the container in the register below
    K_ANY = 8,       // nothing known
    K_CAPTURED = 16  // a nested closure may hold an open reference to this register
};

// Checks that a function's instructions only reach its own registers,
// literals, free variables, nested functions and code, and proves the few
// register types the interpreter relies on without checking: the target of
// an array append holds an array, and a foreach position is null or was made
// by foreach for the same, unchanged container.
class Verifier {
public:
    // Holds a reference to the prototype and takes its sizes right here, so the instructions and
    // stack size must be complete before construction and stay unchanged until run() returns.
    explicit Verifier(const SQFunctionProto &f)
        : _f(f), _n(f._instructions.size()), _s((size_t)f._stacksize) {}

    // The operand pass must succeed for every instruction before flow() starts, because flow()
    // uses jump targets, nested function indices and trap registers without checking them again.
    bool run(std::string &err) {
        for (size_t i = 0; i < _n; i++)
            if (!operands(i)) break;
        if (_error.empty()) flow();
        if (_error.empty()) return true;
        err = _error;
        return false;
    }

private:
    // One entry of a chain of active exception handlers. parent is an index into _traps, or -1
    // when no outer trap is active; handler is an absolute instruction index, and reg receives the
    // error value.
    struct Trap {
        int32_t parent;
        int32_t handler;
        int32_t reg;
    };

    const SQFunctionProto &_f;
    size_t _n, _s;
    std::string _error;
    // _slot and _tracked are inverse maps. If register 7 is the first one tracked, _slot[7] is 0
    // and _tracked[0] is 7.
    std::vector<int32_t> _slot;     // register -> tracked index, or -1
    std::vector<size_t> _tracked;   // tracked index -> register
    size_t _m = 0;                  // number of tracked registers
    std::vector<uint8_t> _state;    // _n rows of _m tracked registers: the state before each instruction
    std::vector<int32_t> _trap;   // active trap chain before each instruction; kUnseen if unreached
    std::vector<Trap> _traps;
    // Finds the trap already made for the same parent, handler and register, so that equal chains
    // have equal numbers and merge() can compare them with a single integer test.
    std::map<std::tuple<int32_t, int32_t, int32_t>, int32_t> _trapIndex;
    std::vector<size_t> _work;
    // Marks instructions that are waiting in _work, so that each is listed there at most once at a
    // time.
    std::vector<uint8_t> _queued;
    static constexpr int32_t kUnseen = -2;

    // Only the position and opcode go through the fixed buffer. The function name and the reason
    // are appended as strings, so a long name is not cut off.
    bool fail(size_t i, const char *why) {
        if (_error.empty()) {
            char buf[96];
            snprintf(buf, sizeof buf, " at instruction %zu (opcode %u): ", i, (unsigned)_f._instructions[i].op);
            _error = std::string("function '") +
                     (sq_type(_f._name) == OT_STRING ? _stringval(_f._name) : "unknown") + "'" + buf + why;
        }
        return false;
    }
    bool reg(int64_t r) const { return r >= 0 && (uint64_t)r < _s; }
    bool lit(int64_t k) const { return k >= 0 && (uint64_t)k < _f._literals.size(); }
    // Offsets count from the following instruction. At instruction 5 an offset of -6 reaches
    // instruction 0 and passes, while -7 gives -1 and is refused. An offset of 0 simply continues
    // with the next instruction.
    bool jump(size_t i, int64_t off) const {
        int64_t t = (int64_t)i + 1 + off;
        return t >= 0 && (uint64_t)t < _n;
    }

    // Checks one instruction by itself, whether or not any path reaches it. The operands are
    // widened to 64 bits first, so sums such as b + c cannot overflow before they are compared
    // with the frame size.
    bool operands(size_t i) {
        const SQInstruction &I = _f._instructions[i];
        const int64_t a = I.a, b = I.b, c = I.c;
        auto regs = [&](std::initializer_list<int64_t> rs) {
            for (int64_t r : rs)
                if (!reg(r)) return fail(i, "register out of range");
            return true;
        };
        auto literal = [&](int64_t k) { return lit(k) || fail(i, "literal index out of range"); };
        auto target = [&](int64_t off) { return jump(i, off) || fail(i, "jump target outside the function"); };
        switch (I.op) {
        case OP_LINE:
        case OP_POSTFOREACH:
        case OP_CLOSE:
            return true;
        case OP_LOAD: return regs({a}) && literal(b);
        case OP_LOADINT:
        case OP_LOADFLOAT:
        case OP_LOADBOOL:
        case OP_LOADROOT:
        case OP_GETBASE:
        case OP_GETCALLEE:
        case OP_THROW:
            return regs({a});
        // The end is exclusive. In a frame of 8 registers, a = 6 with b = 2 fills registers 6 and
        // 7 and passes, while b = 3 ends at 9 and fails.
        case OP_LOADNULLS:
            if (b < 0 || a + b > (int64_t)_s) return fail(i, "register range out of range");
            return true;
        case OP_MOVE:
        case OP_NOT:
        case OP_NEG:
        case OP_BNOT:
        case OP_TYPEOF:
        case OP_CLONE:
        case OP_RESUME:
        case OP_ADDI:
        case OP_APPENDARRAY:
            return regs({a, b});
        case OP_GETOUTER:
        case OP_SETOUTER:
            if (b < 0 || (uint64_t)b >= _f._outervalues.size()) return fail(i, "free variable index out of range");
            return I.op == OP_GETOUTER ? regs({a}) : regs({c});
        case OP_GETK: return regs({a, b}) && literal(c);
        case OP_SETK: return regs({a, c}) && literal(b);
        case OP_GET:
        case OP_SET:
        case OP_NEWSLOT:
        case OP_DELETE:
        case OP_ADD:
        case OP_SUB:
        case OP_MUL:
        case OP_DIV:
        case OP_MOD:
        case OP_EQ:
        case OP_NE:
        case OP_INSTANCEOF:
        case OP_IN:
            return regs({a, b, c});
        // Register b + 2 is needed only when attributes are present, so without bit 2 in x the
        // value may sit in the last register of the frame.
        case OP_NEWSLOTA: return regs({a, b, b + 1}) && (!(I.x & 2) || regs({b + 2}));
        case OP_PREPCALL: return regs({a, a + 1, b, c});
        case OP_PREPCALLK: return regs({a, a + 1, b}) && literal(c);
        case OP_CALL:
        case OP_TAILCALL:
            // at least 'this' is passed, and every argument is a register of this frame
            if (c < 1) return fail(i, "call without arguments");
            // With c at least 1, checking both ends covers the arguments between them: b = 4 and c
            // = 3 use registers 4 to 7.
            return regs({a, b, b + c});
        case OP_RETURN:
        case OP_YIELD:
            return !I.x || regs({a});
        case OP_BITW:
            if (I.x > BW_USHR) return fail(i, "unknown bitwise operation");
            return regs({a, b, c});
        case OP_CMP:
            if (I.x > CMP_3W) return fail(i, "unknown comparison");
            return regs({a, b, c});
        case OP_JCMP:
            if (I.x > CMP_3W) return fail(i, "unknown comparison");
            return regs({a, b}) && target(c);
        case OP_JCMPI:
            if (I.x > CMP_GE) return fail(i, "unknown comparison");
            return regs({a}) && target(c);
        case OP_ARITHI:
            if (I.x != '+' && I.x != '-' && I.x != '*' && I.x != '/' && I.x != '%')
                return fail(i, "unknown arithmetic operation");
            return regs({a, b});
        case OP_JMP: return target(b);
        case OP_JZ:
        case OP_JNZ:
            return regs({a}) && target(b);
        case OP_NEWTABLE:
        case OP_NEWARRAY:
            // a size hint never exceeds the number of instructions that fill the container
            if (b < 0 || (uint64_t)b > _n) return fail(i, "container size hint out of range");
            return regs({a});
        case OP_NEWCLASS:
            return regs({a}) && (b == -1 || regs({b})) && (c == -1 || regs({c}));
        case OP_CLOSURE: {
            if (b < 0 || (uint64_t)b >= _f._functions.size()) return fail(i, "nested function index out of range");
            SQInteger ndef = _funcproto(_f._functions[(size_t)b])->_ndefaultparams;
            // The number of defaults belongs to the nested function, not to the instruction. With
            // c = 5 and two defaults, registers 5 and 6 are read, so the frame needs at least 7.
            // Without defaults c is not used and may hold anything.
            if (ndef > 0 && (c < 0 || c + ndef > (int64_t)_s)) return fail(i, "default parameters out of range");
            return regs({a});
        }
        case OP_INCL: return regs({a}) && (!I.x || regs({b}));
        // The four loop registers are consecutive, so the first and last being in range covers the
        // key register and the position as well.
        case OP_FOREACH: return regs({a, a + 3}) && target(b);
        case OP_PUSHTRAP: return regs({a}) && target(b);
        case OP_POPTRAP:
            if (b < 0) return fail(i, "negative trap count");
            return true;
        default:
            return fail(i, "unknown opcode");
        }
    }

    // The states form one flat array, so with 3 tracked registers the row of instruction 4 starts
    // at index 12. The array is sized once in flow() and not resized afterwards, which keeps row
    // pointers valid during a merge.
    uint8_t *row(size_t i) { return _state.data() + i * _m; }

    // Only registers that an append or a foreach relies on are tracked; any
    // other register reads as "anything".
    int32_t slot(size_t r) const { return r < _s ? _slot[r] : -1; }
    // An untracked register gives K_ANY, so an array that passes through one and is then moved to
    // an append target is no longer known to be an array.
    uint8_t get(const std::vector<uint8_t> &s, size_t r) const {
        int32_t k = slot(r);
        return k < 0 ? (uint8_t)K_ANY : s[(size_t)k];
    }
    // Records a write to register r. Every write has to come through here or repeat both effects:
    // the kinds are replaced while the capture mark stays, and a foreach position in r + 1 loses
    // its validity. Writing a new container to register 3, for example, turns K_ITER in register 4
    // into K_ANY.
    void set(std::vector<uint8_t> &s, size_t r, uint8_t kind) const {
        int32_t k = slot(r);
        if (k >= 0) s[(size_t)k] = (uint8_t)((s[(size_t)k] & K_CAPTURED) | kind);
        // the container changed: a foreach position kept above it no longer applies
        int32_t above = slot(r + 1);
        if (above >= 0 && (s[(size_t)above] & K_ITER))
            s[(size_t)above] = (uint8_t)((s[(size_t)above] & ~K_ITER) | K_ANY);
    }
    // Any instruction may run script code (metamethods, calls) that writes
    // through an open free variable into this frame.
    void clobberCaptured(std::vector<uint8_t> &s) const {
        // Goes through set() so that a captured container also invalidates the foreach position
        // above it. Until OP_CLOSE removes the mark, a captured register stays at K_CAPTURED |
        // K_ANY, that is 24, after each step.
        for (size_t k = 0; k < _m; k++)
            if (s[k] & K_CAPTURED) set(s, _tracked[k], K_ANY);
    }
    // A call's frame starts right above the function register and overwrites what lies there.
    void clobberAbove(std::vector<uint8_t> &s, size_t r) const {
        // Register r keeps its kind. There is no need to look for a foreach position above a
        // changed container here, because the position itself lies above r and is reset too.
        for (size_t k = 0; k < _m; k++)
            if (_tracked[k] > r) s[k] = (uint8_t)((s[k] & K_CAPTURED) | K_ANY);
    }
    // Registers are added once, in the order they are first met. Memory and work grow with this
    // number, which is why only the registers needed for the proofs are listed.
    void track(size_t r) {
        if (_slot[r] < 0) {
            _slot[r] = (int32_t)_tracked.size();
            _tracked.push_back(r);
        }
    }

    // Joins state s into the row of instruction to and queues it if that taught something new. The
    // first arrival copies the state; later ones add bits, so null joined with array gives 1 | 2 =
    // 3. Bits are never taken away from a row, so every row can change only a limited number of
    // times and loops settle. Parameter i serves only the error message.
    bool merge(size_t i, size_t to, const std::vector<uint8_t> &s, int32_t trap) {
        uint8_t *d = row(to);
        if (_trap[to] == kUnseen) {
            _trap[to] = trap;
            if (_m) memcpy(d, s.data(), _m);
        } else {
            // The trap chain has to be a fixed property of each instruction. Otherwise it would be
            // unknown which handler an error there reaches, and how many traps a later OP_POPTRAP
            // may drop.
            if (_trap[to] != trap) return fail(i, "paths reach an instruction with different exception traps");
            bool changed = false;
            for (size_t k = 0; k < _m; k++) {
                uint8_t m = d[k] | s[k];
                if (m != d[k]) { d[k] = m; changed = true; }
            }
            if (!changed) return true;
        }
        if (!_queued[to]) {
            _queued[to] = 1;
            _work.push_back(to);
        }
        return true;
    }

    // Falling through from the last instruction would leave the code, so a reachable path must end
    // in a return, a throw or a jump.
    bool next(size_t i, const std::vector<uint8_t> &s, int32_t trap) {
        if (i + 1 >= _n) return fail(i, "execution runs past the last instruction");
        return merge(i, i + 1, s, trap);
    }

    bool flow() {
        if (_n == 0) {
            _error = "function has no instructions";
            return false;
        }
        _slot.assign(_s, -1);
        for (const SQInstruction &I : _f._instructions) {
            if (I.op == OP_APPENDARRAY) track(I.a);
            if (I.op == OP_FOREACH) {
                // The container is tracked for its capture mark. If a closure may overwrite it,
                // clobberCaptured() has to find it in order to invalidate the position in the
                // register above.
                track(I.a);
                track((size_t)I.a + 1);
            }
        }
        _m = _tracked.size();
        // With the maximum of 2^22 instructions, 4 tracked registers give exactly 2^24 cells and
        // pass, while a fifth is too many. The product is checked before the rows are allocated.
        if ((uint64_t)_n * _m > kMaxVerifyCells) {
            _error = "function too large to verify";
            return false;
        }
        _state.assign(_n * _m, 0);
        _trap.assign(_n, kUnseen);
        _queued.assign(_n, 0);
        // Nothing is assumed about registers on entry, not even that they are null. Code must
        // clear a foreach position itself before the loop that uses it. The trap -1 stands for no
        // active handler.
        std::vector<uint8_t> entry(_m, K_ANY);
        if (!merge(0, 0, entry, -1)) return false;
        std::vector<uint8_t> cur(_m), exc(_m);
        uint64_t work = 0;
        while (!_work.empty()) {
            size_t i = _work.back();
            _work.pop_back();
            _queued[i] = 0;
            // A check below may run on a state that is still incomplete. That is enough, because
            // merge() queues the instruction again whenever its row grows, and the check is then
            // repeated with the larger set.
            work += _m + 1;
            if (work > kMaxVerifyWork) return fail(i, "function too complex to verify");
            if (_m) memcpy(cur.data(), row(i), _m);
            const int32_t trap = _trap[i];
            const SQInstruction &I = _f._instructions[i];
            const size_t a = I.a;
            // This must come before the switch. OP_THROW ends its path there, so this is its only
            // way on to the handler. Every instruction under a trap is treated as able to fail.
            if (trap >= 0) {
                // an error here lands in the innermost handler with the registers as they are now
                exc = cur;
                if (I.op == OP_CALL || I.op == OP_TAILCALL) clobberAbove(exc, (size_t)I.b);
                const Trap t = _traps[(size_t)trap];
                set(exc, (size_t)t.reg, K_ANY);
                clobberCaptured(exc);
                // The handler runs with its own trap already removed, so it receives the parent
                // chain. An error raised inside the handler then goes to the next outer trap.
                if (!merge(i, (size_t)t.handler, exc, t.parent)) return false;
            }
            switch (I.op) {
            case OP_RETURN:
            case OP_THROW:
                continue;
            case OP_JMP:
                // a backward jump may call the debug hook
                clobberCaptured(cur);
                if (!merge(i, (size_t)((int64_t)i + 1 + I.b), cur, trap)) return false;
                continue;
            case OP_JZ:
            case OP_JNZ:
                clobberCaptured(cur);
                if (!merge(i, (size_t)((int64_t)i + 1 + I.b), cur, trap)) return false;
                break;
            case OP_JCMP:
            case OP_JCMPI:
                clobberCaptured(cur);
                if (!merge(i, (size_t)((int64_t)i + 1 + I.c), cur, trap)) return false;
                break;
            case OP_APPENDARRAY:
                // The set must be exactly K_ARRAY. An array that may also be null (3) is refused,
                // and so is one in a captured register, since a closure could replace it.
                if (get(cur, a) != K_ARRAY) return fail(i, "append target is not known to be an array");
                break;
            case OP_FOREACH: {
                uint8_t pos = get(cur, a + 1);
                // Null, a valid position, or both may appear. On the first pass the position is
                // null (1); the jump back from the body adds K_ITER (4), and 5 is accepted. If the
                // body overwrites the container, set() turns the 4 into K_ANY (8), the join gives
                // 1 | 8 = 9, and the loop is refused.
                if ((pos & ~(K_NULL | K_ITER)) != 0 || pos == 0)
                    return fail(i, "foreach position is not known to belong to its container");
                clobberCaptured(cur);
                // The jump at the end of the iteration gets the state from before the updates
                // below, which describe only the path into the loop body.
                if (!merge(i, (size_t)((int64_t)i + 1 + I.b), cur, trap)) return false;
                set(cur, a + 1, K_ITER);
                set(cur, a + 2, K_ANY);
                set(cur, a + 3, K_ANY);
                break;
            }
            case OP_PUSHTRAP: {
                // Without this lookup, a second visit to the same instruction would create a new
                // number for the same trap, and merge() would report different traps at the next
                // instruction.
                auto key = std::make_tuple(trap, (int32_t)((int64_t)i + 1 + I.b), (int32_t)a);
                auto it = _trapIndex.find(key);
                int32_t id;
                if (it != _trapIndex.end()) {
                    id = it->second;
                } else {
                    id = (int32_t)_traps.size();
                    _traps.push_back({std::get<0>(key), std::get<1>(key), std::get<2>(key)});
                    _trapIndex.emplace(key, id);
                }
                if (!next(i, cur, id)) return false;
                continue;
            }
            case OP_POPTRAP: {
                int32_t t = trap;
                // Walks outwards one parent at a time. With trap 1 inside trap 0, b = 2 leads from
                // 1 to 0 to -1 and passes, while b = 3 fails. The steps count as work because a
                // long chain may be walked on many visits.
                for (int32_t k = 0; k < I.b; k++, work++) {
                    if (t < 0) return fail(i, "removes more exception traps than the function set");
                    t = _traps[(size_t)t].parent;
                }
                if (!next(i, cur, t)) return false;
                continue;
            }
            case OP_LOADNULLS:
                // The loop writes the rows directly, since registers inside the range all become
                // null and hold no position afterwards. Only the register just past the range can
                // still hold a position whose container was cleared; the call to set() for the
                // last register takes care of it. A count of 0 changes nothing.
                if (I.b > 0) {
                    for (size_t k = 0; k < _m; k++)
                        if (_tracked[k] >= a && _tracked[k] < a + (size_t)I.b)
                            cur[k] = (uint8_t)((cur[k] & K_CAPTURED) | K_NULL);
                    set(cur, a + (size_t)I.b - 1, K_NULL);
                }
                break;
            case OP_MOVE: {
                // The capture mark belongs to the source register and must not travel with the
                // value. Plain kinds do travel: a set of 3, null or array, is copied as 3, while
                // 5, null or position, becomes 1 | 8 = 9.
                uint8_t v = get(cur, (size_t)I.b) & (uint8_t)~K_CAPTURED;
                // a copied position no longer sits above its container
                if (v & K_ITER) v = (uint8_t)((v & ~K_ITER) | K_ANY);
                set(cur, a, v);
                break;
            }
            case OP_NEWARRAY:
                set(cur, a, K_ARRAY);
                break;
            case OP_PREPCALL:
            case OP_PREPCALLK:
                set(cur, a, K_ANY);
                set(cur, a + 1, K_ANY);
                break;
            case OP_CALL:
            case OP_TAILCALL:
                // The result register may be b itself or lie below it, where clobberAbove() does
                // not reach, so it is set separately.
                clobberAbove(cur, (size_t)I.b);
                set(cur, a, K_ANY);
                break;
            case OP_INCL:
                if (I.x) set(cur, (size_t)I.b, K_ANY);
                set(cur, a, K_ANY);
                break;
            case OP_CLOSURE: {
                const SQFunctionProto *fp = _funcproto(_f._functions[(size_t)I.b]);
                work += fp->_outervalues.size();
                for (auto &ov : fp->_outervalues) {
                    // Type 0 names a register of this frame; other free variables refer to outer
                    // ones of this function and leave its registers alone. The mark takes effect
                    // at once, because clobberCaptured() runs after the switch and discards what
                    // was known about the register.
                    int32_t k = ov.type == 0 ? slot((size_t)ov.src) : -1;
                    if (k >= 0) cur[(size_t)k] |= K_CAPTURED;
                }
                set(cur, a, K_ANY);
                break;
            }
            case OP_CLOSE:
                // Removing the mark does not bring back the old kind. The register stays at K_ANY
                // until it is written again, for example by OP_NEWARRAY.
                for (size_t k = 0; k < _m; k++)
                    if (_tracked[k] >= a) cur[k] &= (uint8_t)~K_CAPTURED;
                break;
            case OP_YIELD:
                // free variables stay open on a suspended generator's frame,
                // so closures may write captured registers before it resumes
                set(cur, a, K_ANY);
                break;
            case OP_LINE:
            case OP_POSTFOREACH:
            case OP_SETOUTER:
            case OP_SETK:
            case OP_SET:
            case OP_NEWSLOT:
            case OP_NEWSLOTA:
                break;
            default:
                // every remaining instruction writes a value of unknown kind to register a
                set(cur, a, K_ANY);
                break;
            }
            // Applied after the effect of the instruction, so that even an array just stored in a
            // captured register is not trusted by the next instruction.
            clobberCaptured(cur);
            if (!next(i, cur, trap)) return false;
        }
        return true;
    }
};

// ---------------------------------------------------------------- reading
class Reader {
public:
    // The shared state is used only when strings and prototypes are created. It may be null as
    // long as nothing beyond header() is read.
    Reader(SQSharedState *ss, SQREADFUNC readf, SQUserPointer up) : _ss(ss), _readf(readf), _up(up) {}

    std::string error;

    bool fail(const std::string &msg) {
        if (error.empty()) error = msg;
        return false;
    }

    // All input passes through here, which keeps the running hash complete. The read function may
    // deliver less than requested, so the loop asks for the rest; zero, a negative result or more
    // than requested ends the read as a failure. The hash is updated once per complete block.
    bool bytes(void *dst, size_t n) {
        uint8_t *p = (uint8_t *)dst;
        size_t left = n;
        while (left > 0) {
            SQInteger got = _readf(_up, p, (SQInteger)left);
            if (got <= 0 || (uint64_t)got > left) return fail("unexpected end of bytecode stream");
            p += got;
            left -= (size_t)got;
        }
        _hash = fnv(_hash, (const uint8_t *)dst, n);
        return true;
    }
    // Reverses Writer::uint: the bytes 34 12 become 0x1234. nbytes must not exceed 8, the size of
    // the local buffer.
    bool uint(uint64_t &v, int nbytes) {
        uint8_t b[8];
        if (!bytes(b, (size_t)nbytes)) return false;
        v = 0;
        for (int i = 0; i < nbytes; i++) v |= (uint64_t)b[i] << (8 * i);
        return true;
    }
    bool u8(uint8_t &v) {
        uint64_t t;
        if (!uint(t, 1)) return false;
        v = (uint8_t)t;
        return true;
    }
    bool u32(uint32_t &v) {
        uint64_t t;
        if (!uint(t, 4)) return false;
        v = (uint32_t)t;
        return true;
    }
    // n is bounded before the caller loops over it. The callers add elements one by one as they
    // are read, so a large count with little data behind it fails early without a large
    // allocation.
    bool count(uint32_t &n, uint32_t limit, const char *what) {
        if (!u32(n)) return false;
        if (n > limit) return fail(std::string("bytecode stream declares too many ") + what);
        return true;
    }

    // Checks from the general to the specific: tag and magic at bytes 0 to 5, the version at 6 to
    // 9, the three type sizes at 10 to 12. Data that is not bytecode at all therefore gets that
    // message and not a confusing version number. The sizes must match before any integer or float
    // is read, because they set the width of those fields.
    bool header() {
        uint8_t h[13];
        if (!bytes(h, sizeof h)) return false;
        if ((h[0] | (h[1] << 8)) != kStreamTag || memcmp(h + 2, kMagic, 4) != 0)
            return fail("not a bytecode stream (bad header tag)");
        uint32_t version = (uint32_t)h[6] | ((uint32_t)h[7] << 8) | ((uint32_t)h[8] << 16) | ((uint32_t)h[9] << 24);
        if (version != kFormatVersion)
            return fail("bytecode stream has format version " + std::to_string(version) + ", this build reads " +
                        std::to_string(kFormatVersion));
        if (h[10] != sizeof(SQInteger) || h[11] != sizeof(SQFloat) || h[12] != sizeof(SQChar))
            return fail("bytecode stream was written by a build with different type sizes (integer " +
                        std::to_string(h[10]) + ", float " + std::to_string(h[11]) + ", char " +
                        std::to_string(h[12]) + "; this build uses " + std::to_string(sizeof(SQInteger)) + ", " +
                        std::to_string(sizeof(SQFloat)) + ", " + std::to_string(sizeof(SQChar)) + ")");
        // OP_LAST equals the number of opcodes, so adding or removing one changes this byte.
        // Reordering opcodes does not, and needs a new format version.
        uint8_t nops;
        if (!u8(nops)) return false;
        if (nops != OP_LAST) return fail("bytecode stream was written for a different instruction set");
        return true;
    }

    // Mirrors Writer::object. The tag fixes how many bytes follow, so an unknown tag has to stop
    // the read: there is no way to tell where the next value starts.
    bool object(SQObjectPtr &o) {
        uint8_t tag;
        if (!u8(tag)) return false;
        switch (tag) {
        case TAG_NULL: o.Null(); return true;
        case TAG_BOOL: {
            uint8_t b;
            if (!u8(b)) return false;
            if (b > 1) return fail("invalid boolean in bytecode stream");
            o = (b != 0);
            return true;
        }
        case TAG_INTEGER: {
            uint64_t v;
            if (!uint(v, sizeof(SQInteger))) return false;
            o = (SQInteger)v;
            return true;
        }
        case TAG_FLOAT: {
            uint64_t v;
            if (!uint(v, sizeof(SQFloat))) return false;
            FloatBits bits = (FloatBits)v;
            SQFloat f;
            memcpy(&f, &bits, sizeof f);
            o = f;
            return true;
        }
        case TAG_STRING: {
            uint32_t len;
            if (!u32(len)) return false;
            if (len > kMaxStringLength) return fail("string too long in bytecode stream");
            // grow with the data actually read, not with the declared length
            std::string s;
            char chunk[4096];
            for (uint32_t left = len; left > 0;) {
                uint32_t n = left < sizeof chunk ? left : (uint32_t)sizeof chunk;
                if (!bytes(chunk, n)) return false;
                s.append(chunk, n);
                left -= n;
            }
            // The length is passed along with the data, so zero bytes inside the string do not
            // shorten it.
            o = SQObjectPtr(_ss->Str(s.data(), (SQInteger)s.size()));
            return true;
        }
        default: return fail("unknown value type in bytecode stream");
        }
    }
    bool stringOrNull(SQObjectPtr &o, const char *what) {
        if (!object(o)) return false;
        if (sq_type(o) != OT_STRING && sq_type(o) != OT_NULL)
            return fail(std::string("bytecode stream has a ") + what + " that is not a string");
        return true;
    }
    bool string(SQObjectPtr &o, const char *what) {
        if (!object(o)) return false;
        if (sq_type(o) != OT_STRING) return fail(std::string("bytecode stream has a ") + what + " that is not a string");
        return true;
    }

    // Reads one prototype in the order of Writer::function and verifies it before handing it out.
    // parent is the enclosing prototype, still under construction but with its stack size and free
    // variables already read, or null for the outermost function. out is assigned only on success.
    bool function(SQObjectPtr &out, const SQFunctionProto *parent, int depth) {
        if (depth > kMaxFunctionDepth || SQCStack::Low()) return fail("functions nested too deeply in bytecode stream");
        SQFunctionProto *f = new SQFunctionProto();
        f->_sharedstate = _ss;
        // Takes a reference right away, so that each early return below releases the partly filled
        // prototype.
        SQObjectPtr hold(f);
        if (!stringOrNull(f->_sourcename, "source name") || !stringOrNull(f->_name, "function name")) return false;
        uint32_t n;
        if (!count(n, kMaxLiterals, "literals")) return false;
        for (uint32_t i = 0; i < n; i++) {
            SQObjectPtr o;
            if (!object(o)) return false;
            f->_literals.push_back(std::move(o));
        }
        if (!count(n, kMaxParameters, "parameters")) return false;
        for (uint32_t i = 0; i < n; i++) {
            SQObjectPtr o;
            if (!string(o, "parameter name")) return false;
            f->_parameters.push_back(std::move(o));
        }
        uint32_t nparams, ndefaults, stacksize;
        uint8_t flags;
        if (!u32(nparams) || !u32(ndefaults) || !u32(stacksize) || !u8(flags)) return false;
        // Parameter 0 is 'this', so a valid function has at least one.
        if (nparams != f->_parameters.size() || nparams < 1)
            return fail("bytecode stream has an inconsistent parameter count");
        // At least one parameter must be left without a default value: three parameters allow at
        // most two defaults.
        if (ndefaults >= nparams) return fail("bytecode stream has more default parameters than parameters");
        if (flags & ~(FLAG_VARPARAMS | FLAG_GENERATOR)) return fail("bytecode stream has unknown function flags");
        f->_nparameters = nparams;
        f->_ndefaultparams = ndefaults;
        f->_varparams = (flags & FLAG_VARPARAMS) != 0;
        f->_bgenerator = (flags & FLAG_GENERATOR) != 0;
        // parameters, and the argument array of a variadic function, live in the frame
        if (stacksize > kMaxStackSize || stacksize < nparams + (f->_varparams ? 1 : 0))
            return fail("bytecode stream has an invalid stack size");
        f->_stacksize = stacksize;

        if (!count(n, kMaxOuters, "free variables")) return false;
        // The outermost function has no enclosing frame to take free variables from. This test
        // also keeps parent from being null in the range checks below.
        if (n > 0 && !parent) return fail("bytecode stream holds a closure with free variables");
        for (uint32_t i = 0; i < n; i++) {
            SQOuterVar ov;
            uint8_t type;
            uint32_t src;
            if (!string(ov.name, "free variable name") || !u8(type) || !u32(src)) return false;
            // a free variable refers to a register of the enclosing function or to one of its own
            if (type == 0 ? src >= (uint64_t)parent->_stacksize
                          : type != 1 || src >= parent->_outervalues.size())
                return fail("bytecode stream has an invalid free variable");
            ov.type = type;
            ov.src = src;
            f->_outervalues.push_back(std::move(ov));
        }
        if (!count(n, kMaxLocalInfos, "local variables")) return false;
        std::vector<SQLocalVarInfo> locals;
        for (uint32_t i = 0; i < n; i++) {
            SQLocalVarInfo lv;
            uint32_t start, end, pos;
            if (!string(lv.name, "local variable name") || !u32(start) || !u32(end) || !u32(pos)) return false;
            if (pos >= stacksize || start > end) return fail("bytecode stream has an invalid local variable");
            lv.start_op = start;
            lv.end_op = end;
            lv.pos = pos;
            f->_localvarinfos.push_back(std::move(lv));
        }
        if (!count(n, kMaxLineInfos, "line entries")) return false;
        for (uint32_t i = 0; i < n; i++) {
            uint64_t line;
            uint32_t op;
            if (!uint(line, sizeof(SQInteger)) || !u32(op)) return false;
            f->_lineinfos.push_back(SQLineInfo{(SQInteger)line, (SQInteger)op});
        }
        if (!count(n, kMaxInstructions, "instructions")) return false;
        for (uint32_t i = 0; i < n; i++) {
            uint8_t raw[12];
            if (!bytes(raw, sizeof raw)) return false;
            SQInstruction ins;
            ins.op = raw[0];
            ins.x = raw[1];
            ins.a = (uint16_t)(raw[2] | (raw[3] << 8));
            ins.b = (int32_t)((uint32_t)raw[4] | ((uint32_t)raw[5] << 8) | ((uint32_t)raw[6] << 16) | ((uint32_t)raw[7] << 24));
            ins.c = (int32_t)((uint32_t)raw[8] | ((uint32_t)raw[9] << 8) | ((uint32_t)raw[10] << 16) | ((uint32_t)raw[11] << 24));
            f->_instructions.push_back(ins);
        }
        // The instruction count comes later in the stream than the local variables, so the end can
        // be checked only now. start_op needs no test of its own, as it was already found not to
        // exceed end_op. An end equal to the count is allowed.
        for (auto &lv : f->_localvarinfos)
            if (lv.end_op > f->_instructions.size()) return fail("bytecode stream has an invalid local variable");
        if (!count(n, kMaxFunctions, "nested functions")) return false;
        for (uint32_t i = 0; i < n; i++) {
            SQObjectPtr fn;
            // The nested function is complete and verified when this returns. The verifier of this
            // function relies on that when OP_CLOSURE looks up the number of default parameters
            // and the free variables.
            if (!function(fn, f, depth + 1)) return false;
            f->_functions.push_back(std::move(fn));
        }
        std::string why;
        if (!Verifier(*f).run(why)) return fail("invalid bytecode: " + why);
        out = std::move(hold);
        return true;
    }

    bool trailer() {
        // The hash must be saved first, because reading the stored checksum passes through bytes()
        // and changes it. Everything parsed before this point has been checked without help from
        // the checksum.
        uint32_t expected = _hash;
        uint32_t stored;
        if (!u32(stored)) return false;
        if (stored != expected) return fail("bytecode stream is corrupted (checksum mismatch)");
        return true;
    }

private:
    SQSharedState *_ss;
    SQREADFUNC _readf;
    SQUserPointer _up;
    uint32_t _hash = kFnvOffset;
};

}  // namespace

uint32_t SQStreamChecksum(const uint8_t *data, size_t size) { return fnv(kFnvOffset, data, size); }

// Leaves the closure on the stack and reports problems with the closure before any output is
// produced. Only a failing write function can leave a partial stream behind.
SQRESULT SQWriteClosure(SQVM *v, SQWRITEFUNC writef, SQUserPointer up) {
    if (v->_top <= v->_stackbase) return sq_throwerror(v, "the stack is empty");
    const SQObjectPtr &o = v->GetUp(-1);
    if (sq_type(o) == OT_NATIVECLOSURE) return sq_throwerror(v, "native closures cannot be serialized");
    if (sq_type(o) != OT_CLOSURE) return sq_throwerror(v, "the object on top of the stack is not a closure");
    if (!writef) return sq_throwerror(v, "no write function");
    SQClosure *c = _closure(o);
    // Only the closure itself must be without free variables, since their current values have no
    // place in the stream. Functions nested in it may have them, because there they merely
    // describe registers or free variables of the enclosing function.
    if (!c->_outervalues.empty()) return sq_throwerror(v, "closures with free variables cannot be serialized");

    Writer w;
    w.u16(kStreamTag);
    for (uint8_t b : kMagic) w.u8(b);
    w.u32(kFormatVersion);
    w.u8((uint8_t)sizeof(SQInteger));
    w.u8((uint8_t)sizeof(SQFloat));
    w.u8((uint8_t)sizeof(SQChar));
    w.u8((uint8_t)OP_LAST);
    if (!w.function(*c->proto(), 0)) return sq_throwerror(v, w.error.c_str());
    // the closure's own default parameter values travel with it
    w.u32((uint32_t)c->_defaultparams.size());
    for (auto &d : c->_defaultparams)
        if (!w.object(d, "default parameter value")) return sq_throwerror(v, w.error.c_str());
    // The argument is computed before u32() appends to the buffer, so the checksum covers
    // everything except itself. Reader::trailer compares against the same range.
    w.u32(SQStreamChecksum(w.out.data(), w.out.size()));

    const uint8_t *p = w.out.data();
    size_t left = w.out.size();
    // The write function may take less than offered, so the remainder is offered again. Zero or a
    // negative result counts as an error, which keeps the loop from running forever.
    while (left > 0) {
        SQInteger put = writef(up, (SQUserPointer)p, (SQInteger)left);
        if (put <= 0 || (uint64_t)put > left) return sq_throwerror(v, "write error while serializing the closure");
        p += put;
        left -= (size_t)put;
    }
    return SQ_OK;
}

// Runs the same header check as SQReadClosure on a block of memory. The data is neither copied as
// a whole nor kept. At least 14 bytes are needed: the 13 read at once and the opcode count. A
// shorter block makes the reader function return 0, which ends the read as a failure.
bool SQStreamHeaderAccepted(const uint8_t *data, size_t size) {
    struct Memory {
        const uint8_t *data;
        size_t left;
    } mem{data, size};
    auto readMemory = [](SQUserPointer up, SQUserPointer out, SQInteger n) -> SQInteger {
        auto *m = static_cast<Memory *>(up);
        size_t take = std::min(m->left, (size_t)n);
        if (take == 0) return 0;
        memcpy(out, m->data, take);
        m->data += take;
        m->left -= take;
        return (SQInteger)take;
    };
    Reader r(nullptr, readMemory, &mem);
    return r.header();
}

// Works on local objects until everything has been read, so a failed read pushes no closure. The
// order is fixed by SQWriteClosure: header, function, default values, checksum.
SQRESULT SQReadClosure(SQVM *v, SQREADFUNC readf, SQUserPointer up) {
    if (!readf) return sq_throwerror(v, "no read function");
    Reader r(v->_ss, readf, up);
    SQObjectPtr proto;
    std::vector<SQObjectPtr> defaults;
    bool ok = r.header() && r.function(proto, nullptr, 0);
    if (ok) {
        uint32_t n;
        ok = r.count(n, kMaxParameters, "default parameter values");
        // The prototype and the list of values both state the number of defaults. They must agree
        // before the values are stored by index in the new closure below.
        if (ok && n != (uint32_t)_funcproto(proto)->_ndefaultparams)
            ok = r.fail("bytecode stream has the wrong number of default parameter values");
        for (uint32_t i = 0; ok && i < n; i++) {
            SQObjectPtr d;
            ok = r.object(d);
            defaults.push_back(std::move(d));
        }
    }
    ok = ok && r.trailer();
    if (!ok) return sq_throwerror(v, r.error.c_str());
    // Comes before the closure is created, so a refusal leaves only the prototype to be released
    // by its local holder.
    if (!v->ChargeCode(_funcproto(proto))) return SQ_ERROR;
    SQClosure *c = SQClosure::Create(v->_ss, _funcproto(proto), v->_roottable);
    // Holds the new closure while its default values are filled in and until the stack has its own
    // reference.
    SQObjectPtr cobj(c);
    for (size_t i = 0; i < defaults.size(); i++) c->_defaultparams[i] = defaults[i];
    v->Push(cobj);
    return SQ_OK;
}
