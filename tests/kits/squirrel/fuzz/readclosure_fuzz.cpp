// Loads each input as a saved closure. The input's last four bytes are first
// replaced by the stream checksum, so mutations reach the structural checks
// and the bytecode verifier instead of stopping at the checksum. A closure
// that loads must save again and load back, and it is run when its code can
// only loop through backward jumps or calls, which the debug hook sees, and
// has no exception handlers: the run stops after a fixed number of hook events.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "squirrel.h"

#include "sqobject.h"
#include "sqopcodes.h"
#include "sqserialize.h"

namespace {

constexpr std::size_t kMaxInput = 256 * 1024;
constexpr std::uint64_t kEventBudget = 1000;

struct Source {
    const std::uint8_t *data;
    std::size_t size;
    std::size_t pos = 0;
};

SQInteger readSource(SQUserPointer up, SQUserPointer out, SQInteger size) {
    auto *s = static_cast<Source *>(up);
    std::size_t n = std::min<std::size_t>((std::size_t)size, s->size - s->pos);
    if (n) std::memcpy(out, s->data + s->pos, n);
    s->pos += n;
    return (SQInteger)n;
}

SQInteger appendSink(SQUserPointer up, SQUserPointer data, SQInteger size) {
    auto *out = static_cast<std::vector<std::uint8_t> *>(up);
    out->insert(out->end(), (const std::uint8_t *)data, (const std::uint8_t *)data + size);
    return size;
}

void discard(HSQUIRRELVM, const SQChar *, ...) {}

struct Budget {
    std::uint64_t events = 0;
};

void countEvents(HSQUIRRELVM v, SQInteger, const SQChar *, SQInteger, const SQChar *) {
    auto *budget = static_cast<Budget *>(sq_getforeignptr(v));
    if (budget && ++budget->events >= kEventBudget) sq_throwerror(v, "fuzz budget exhausted");
}

// Conditional branches and foreach exits that go backwards loop without a
// debug hook event, and exception handlers keep running after the hook
// raised its budget error; such code is loaded but not run.
bool endsUnderHook(const SQFunctionProto *f) {
    for (const SQInstruction &i : f->_instructions) {
        int32_t off = 0;
        switch (i.op) {
        case OP_PUSHTRAP: return false;
        case OP_JZ: case OP_JNZ: case OP_FOREACH: off = i.b; break;
        case OP_JCMP: off = i.c; break;
        default: break;
        }
        if (off < 0) return false;
    }
    for (const SQObjectPtr &fn : f->_functions)
        if (!endsUnderHook(_funcproto(fn))) return false;
    return true;
}

}  // namespace

// Returns -1 for inputs refused before any structure is read (too large, or a
// header from another format version or instruction set): not worth keeping.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size > kMaxInput) return -1;
    std::vector<std::uint8_t> bytes(data, data + size);
    if (bytes.size() >= 4) {
        std::uint32_t sum = SQStreamChecksum(bytes.data(), bytes.size() - 4);
        for (int i = 0; i < 4; i++) bytes[bytes.size() - 4 + (std::size_t)i] = (std::uint8_t)(sum >> (8 * i));
    }
    if (!SQStreamHeaderAccepted(bytes.data(), bytes.size())) return -1;
    HSQUIRRELVM v = sq_open(1024);
    if (!v) return 0;
    Budget budget;
    sq_setforeignptr(v, &budget);
    sq_setprintfunc(v, discard, discard);

    Source src{bytes.data(), bytes.size()};
    if (SQ_SUCCEEDED(sq_readclosure(v, readSource, &src))) {
        std::vector<std::uint8_t> again;
        if (SQ_FAILED(sq_writeclosure(v, appendSink, &again))) __builtin_trap();
        Source src2{again.data(), again.size()};
        if (SQ_FAILED(sq_readclosure(v, readSource, &src2))) __builtin_trap();
        sq_pop(v, 1);

        HSQOBJECT fn;
        sq_getstackobj(v, -1, &fn);
        if (endsUnderHook(_closure(fn)->proto())) {
            sq_setnativedebughook(v, countEvents);
            sq_pushroottable(v);
            sq_call(v, 1, SQFalse, SQFalse);
        }
        sq_settop(v, 0);
    }
    sq_collectgarbage(v);
    sq_close(v);
    return 0;
}
