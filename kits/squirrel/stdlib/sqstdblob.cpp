/*
 * Gives scripts a `blob` class, a byte buffer with a position, plus free functions that
 * reinterpret or byte-swap numbers, and lets host code create blobs and reach their bytes. The
 * buffer hangs on the script instance as its user pointer; natives fetch it back through a type
 * tag, and a release hook deletes it. Growth follows one order: charge the new total to the
 * instance, then allocate and fill in watched chunks, then correct the charge if the work stopped
 * early. Registration also stores the class in the registry, where the host-side creation function
 * finds it.
 */
#include "sqstdblob.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "Registration.h"
#include "Watch.h"

namespace {

// The address of this array is the type tag, so the text matters only to a human reader;
// registration and lookup must use this same array.
const char kBlobTag[] = "sqstd_blob";
const char kBlobRegistryKey[] = "std_blob";

// A growable byte buffer with a read/write pointer; writes past the end grow it.
// Its bytes count with the scripts' memory (sq_setinstancememory on the
// instance that holds it), and every sized operation works a chunk at a
// time under the host's watch.
struct Blob {
    std::vector<std::uint8_t> data;
    // Stays at or below data.size(): seeking refuses anything beyond, resizing clamps it, and
    // writes grow the data first. The unsigned subtraction in read depends on that.
    std::size_t pos = 0;

    // A short read consumes what is left before it fails.
    bool read(void* out, std::size_t n) {
        // Comparing with what is left, instead of adding n to pos, cannot wrap around. With 3
        // bytes left, a 4-byte read fails and leaves pos at the end.
        if (n > data.size() - pos) {
            pos = data.size();
            return false;
        }
        std::memcpy(out, data.data() + pos, n);
        pos += n;
        return true;
    }
    void write(const void* in, std::size_t n) {
        // The resize may move the buffer, so `in` must not point into this blob's own data; the
        // callers pass local variables.
        if (pos + n > data.size()) data.resize(pos + n);
        // An empty vector may have a null data pointer, which memcpy must not be given even for
        // zero bytes.
        if (n) std::memcpy(data.data() + pos, in, n);
        pos += n;
    }
};

// Keeps sizes and offsets within what the engine can address; a script asking
// for more gets an error instead of an allocation failure.
constexpr SQInteger kMaxBlobSize = SQInteger{1} << 31;

// Counts `size` bytes for the blob instance at `idx` before they are
// allocated; false (the ceiling's error raised) when that is refused.
bool chargeFor(HSQUIRRELVM v, SQInteger idx, std::size_t size) {
    // The figure is the blob's whole size, not the difference: growing from 100 to 150 bytes
    // passes 150. Calling again with the real size therefore undoes a charge made for work that
    // did not finish.
    return SQ_SUCCEEDED(sq_setinstancememory(v, idx, static_cast<SQUnsignedInteger>(size)));
}

// Puts `n` bytes from `from` (null: zeros) at `at` in `data`, growing it
// as needed, a chunk at a time; false, the watch's error raised, when the
// run was stopped in between: `data` keeps its size and what was written.
bool fill(HSQUIRRELVM v, std::vector<std::uint8_t>& data, std::size_t at, const std::uint8_t* from,
          std::size_t n) {
    const std::size_t size = data.size();
    // A large fill reserves its room at once; small writes grow the usual
    // way, so that a blob written a little at a time is not copied each time.
    if (n >= sqstd::kWatchChunkBytes && at + n > data.capacity()) data.reserve(at + n);
    // The vector grows by at most one chunk per turn, so the zeroing done by resize is spread
    // between looks at the watch too. `from` must not point into `data`, since reserve or resize
    // may move it.
    for (std::size_t done = 0; done < n;) {
        const std::size_t step = std::min(sqstd::kWatchChunkBytes, n - done);
        const std::size_t end = at + done + step;
        if (end > data.size()) data.resize(end);
        if (from) std::memcpy(data.data() + at + done, from + done, step);
        else std::memset(data.data() + at + done, 0, step);
        done += step;
        if (!sqstd::watchBytes(v, step)) {
            // Only the growth is taken back. With 100 bytes and a long fill at 50, a stop after
            // the first chunk returns the size to 100, while bytes 50 to 99 keep their new
            // content.
            if (data.size() > size) data.resize(std::max(size, at));
            return false;
        }
    }
    return true;
}

// Called by the machine when the instance goes away; this is where an attached Blob is freed.
SQInteger blob_release(SQUserPointer p, SQInteger) {
    delete static_cast<Blob*>(p);
    return 1;
}

// Null covers both an object without the blob tag and a blob instance that has no buffer attached,
// such as one from a script subclass that did not call the base constructor. Callers have to test
// the result.
Blob* blobAt(HSQUIRRELVM v, SQInteger idx) {
    SQUserPointer p = nullptr;
    if (SQ_FAILED(sq_getinstanceup(v, idx, &p, const_cast<char*>(kBlobTag)))) return nullptr;
    return static_cast<Blob*>(p);
}

// Declares `self` from the object the method was called on and returns from the enclosing native
// on failure, so it belongs at the top of a function that returns SQInteger.
#define SQSTD_SELF_BLOB(v)                                  \
    Blob* self = blobAt(v, 1);                               \
    if (!self) return sq_throwerror(v, "invalid blob instance")

// The count includes the object itself at index 1, so the first script argument is index 2. An
// argument left out yields the fallback.
SQInteger integerArg(HSQUIRRELVM v, SQInteger idx, SQInteger fallback = 0) {
    if (sq_gettop(v) < idx) return fallback;
    SQInteger n = fallback;
    sq_getinteger(v, idx, &n);
    return n;
}

// Takes ownership of `b` either way: on success the release hook will delete it, on failure it is
// deleted here. Callers must not touch `b` after a false result.
bool attach(HSQUIRRELVM v, SQInteger idx, Blob* b) {
    if (SQ_FAILED(sq_setinstanceup(v, idx, b))) {
        delete b;
        return false;
    }
    sq_setreleasehook(v, idx, blob_release);
    return true;
}

SQInteger blob_constructor(HSQUIRRELVM v) {
    SQInteger size = integerArg(v, 2, 0);
    if (size < 0) return sq_throwerror(v, "cannot create blob with negative size");
    if (size > kMaxBlobSize) return sq_throwerror(v, "cannot create blob: size over the 2 GiB limit");
    // Charged before anything is allocated, so a script over its memory ceiling gets an error
    // without the bytes having been reserved.
    if (!chargeFor(v, 1, static_cast<std::size_t>(size))) return SQ_ERROR;
    auto* b = new (std::nothrow) Blob;
    if (!b) return sq_throwerror(v, "out of memory");
    if (!attach(v, 1, b)) return sq_throwerror(v, "cannot create blob");
    // The instance already owns the buffer here, so a stopped fill needs no cleanup; the release
    // hook frees whatever was built.
    if (!fill(v, b->data, 0, nullptr, static_cast<std::size_t>(size))) return SQ_ERROR;
    return 0;
}

// Runs on the new instance at index 1 with the original at index 2. The clone gets its own bytes
// and charge, so later writes to one do not show in the other.
SQInteger blob_cloned(HSQUIRRELVM v) {
    Blob* original = blobAt(v, 2);
    if (!original) return sq_throwerror(v, "invalid blob instance");
    if (!chargeFor(v, 1, original->data.size())) return SQ_ERROR;
    auto* copy = new (std::nothrow) Blob;
    if (!copy || !attach(v, 1, copy)) return sq_throwerror(v, "cannot clone blob");
    if (!fill(v, copy->data, 0, original->data.data(), original->data.size())) return SQ_ERROR;
    // Copied last, once the bytes are there, so that the position cannot lie beyond the data if
    // the fill was stopped.
    copy->pos = original->pos;
    return 0;
}

SQInteger blob_len(HSQUIRRELVM v) {
    SQSTD_SELF_BLOB(v);
    sq_pushinteger(v, static_cast<SQInteger>(self->data.size()));
    return 1;
}

SQInteger blob_tell(HSQUIRRELVM v) {
    SQSTD_SELF_BLOB(v);
    sq_pushinteger(v, static_cast<SQInteger>(self->pos));
    return 1;
}

SQInteger blob_eos(HSQUIRRELVM v) {
    SQSTD_SELF_BLOB(v);
    // Scripts test this as a condition: 1 counts as true and null as false.
    if (self->pos >= self->data.size()) sq_pushinteger(v, 1);
    else sq_pushnull(v);
    return 1;
}

// The bytes live in memory, so there is nothing to write out and success is reported at once.
SQInteger blob_flush(HSQUIRRELVM v) {
    SQSTD_SELF_BLOB(v);
    sq_pushinteger(v, 1);
    return 1;
}

SQInteger blob_seek(HSQUIRRELVM v) {
    SQSTD_SELF_BLOB(v);
    SQInteger offset = integerArg(v, 2);
    // The origin is a character code, and without one the offset counts from the beginning.
    SQInteger origin = integerArg(v, 3, 'b');
    SQInteger base = 0;
    switch (origin) {
        case 'b': base = 0; break;
        case 'c': base = static_cast<SQInteger>(self->pos); break;
        case 'e': base = static_cast<SQInteger>(self->data.size()); break;
        default: return sq_throwerror(v, "invalid origin");
    }
    // Past either end the position stays where it was and the result says so.
    SQInteger target = base + offset;
    // The end itself is allowed, since a write there appends. With 10 bytes and the position at 4,
    // offset 3 from 'c' gives 7 and offset -2 from 'e' gives 8, while offset 1 from 'e' would be
    // 11 and returns -1.
    if (target < 0 || target > static_cast<SQInteger>(self->data.size())) {
        sq_pushinteger(v, -1);
        return 1;
    }
    self->pos = static_cast<std::size_t>(target);
    sq_pushinteger(v, 0);
    return 1;
}

SQInteger blob_resize(HSQUIRRELVM v) {
    SQSTD_SELF_BLOB(v);
    SQInteger size = integerArg(v, 2);
    if (size < 0 || size > kMaxBlobSize) return sq_throwerror(v, "resize failed");
    const std::size_t want = static_cast<std::size_t>(size), had = self->data.size();
    if (want > had) {
        if (!chargeFor(v, 1, want)) return SQ_ERROR;
        if (!fill(v, self->data, had, nullptr, want - had)) {
            // The stopped fill has put the old size back, so the charge goes back with it.
            chargeFor(v, 1, self->data.size());
            return SQ_ERROR;
        }
    } else {
        // Shrinking runs in the opposite order to growing: the bytes are given up first and the
        // charge is lowered afterwards.
        self->data.resize(want);
        self->data.shrink_to_fit();
        chargeFor(v, 1, want);
    }
    // Restores the rule that the position is within the data; without it the next read would
    // compute a huge remainder from the unsigned subtraction.
    if (self->pos > self->data.size()) self->pos = self->data.size();
    return 0;
}

// Works on a byte copy, which is valid for any trivially copyable type and needs no alignment.
// 0x1234 becomes 0x3412.
template <typename T>
T byteSwapped(T value) {
    std::uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    for (std::size_t i = 0; i < sizeof(T) / 2; ++i) std::swap(bytes[i], bytes[sizeof(T) - 1 - i]);
    std::memcpy(&value, bytes, sizeof(T));
    return value;
}

// Swaps whole elements in place from the start of the blob, whatever the position is. Trailing
// bytes too few for an element stay as they are: with 7 bytes and 4-byte elements only the first 4
// change. If the watch stops it, the elements done so far remain swapped.
template <typename T>
bool swapContent(HSQUIRRELVM v, Blob& b) {
    std::size_t sinceWatch = 0;
    for (std::size_t at = 0; at + sizeof(T) <= b.data.size(); at += sizeof(T)) {
        T x;
        std::memcpy(&x, b.data.data() + at, sizeof(T));
        x = byteSwapped(x);
        std::memcpy(b.data.data() + at, &x, sizeof(T));
        if ((sinceWatch += sizeof(T)) >= sqstd::kWatchChunkBytes) {
            if (!sqstd::watchBytes(v, sinceWatch)) return false;
            sinceWatch = 0;
        }
    }
    return true;
}

SQInteger blob_swap2(HSQUIRRELVM v) {
    SQSTD_SELF_BLOB(v);
    return swapContent<std::uint16_t>(v, *self) ? 0 : SQ_ERROR;
}

SQInteger blob_swap4(HSQUIRRELVM v) {
    SQSTD_SELF_BLOB(v);
    return swapContent<std::uint32_t>(v, *self) ? 0 : SQ_ERROR;
}

// Reads in the machine's own byte order. The type T decides how the value widens: byte 0xFF gives
// -1 as int8 and 255 as uint8.
template <typename T>
bool readInteger(Blob& b, SQInteger& out) {
    T x;
    if (!b.read(&x, sizeof x)) return false;
    out = static_cast<SQInteger>(x);
    return true;
}

// Blob bytes are arbitrary; a double beyond the float range becomes an
// infinity explicitly rather than through an undefined conversion.
SQFloat narrowed(double d) {
    // A NaN fails both comparisons and reaches the cast, where it stays a NaN; 1e300 becomes
    // infinity.
    if (d > std::numeric_limits<SQFloat>::max()) return std::numeric_limits<SQFloat>::infinity();
    if (d < -std::numeric_limits<SQFloat>::max()) return -std::numeric_limits<SQFloat>::infinity();
    return static_cast<SQFloat>(d);
}

SQInteger blob_readn(HSQUIRRELVM v) {
    SQSTD_SELF_BLOB(v);
    SQInteger type = integerArg(v, 2);
    SQInteger i = 0;
    bool ok = false;
    switch (type) {
        case 'l': ok = readInteger<std::int64_t>(*self, i); break;
        case 'i': ok = readInteger<std::int32_t>(*self, i); break;
        case 's': ok = readInteger<std::int16_t>(*self, i); break;
        case 'w': ok = readInteger<std::uint16_t>(*self, i); break;
        case 'c': ok = readInteger<std::int8_t>(*self, i); break;
        case 'b': ok = readInteger<std::uint8_t>(*self, i); break;
        case 'f': {
            float f;
            if (!self->read(&f, sizeof f)) return sq_throwerror(v, "io error");
            sq_pushfloat(v, f);
            return 1;
        }
        case 'd': {
            double d;
            if (!self->read(&d, sizeof d)) return sq_throwerror(v, "io error");
            sq_pushfloat(v, narrowed(d));
            return 1;
        }
        // An unknown format fails before any byte is read, so the position does not move.
        default: return sq_throwerror(v, "invalid format");
    }
    if (!ok) return sq_throwerror(v, "io error");
    sq_pushinteger(v, i);
    return 1;
}

SQInteger blob_writen(HSQUIRRELVM v) {
    SQSTD_SELF_BLOB(v);
    SQInteger type = integerArg(v, 3);
    SQInteger i = 0;
    SQFloat f = 0;
    // The value is fetched both as integer and as float, because the format, not the script type
    // of the argument, decides which one is stored. The method table admits only numbers here.
    sq_getinteger(v, 2, &i);
    sq_getfloat(v, 2, &f);
    if (self->pos + 8 > static_cast<std::size_t>(kMaxBlobSize)) return sq_throwerror(v, "io error");
    // The format is not examined yet, so the widest value, 8 bytes, is charged. Appending an 's'
    // to a 10-byte blob charges 18, writes 2 bytes, and the last charge below settles on 12.
    if (self->pos + 8 > self->data.size() && !chargeFor(v, 1, self->pos + 8)) return SQ_ERROR;
    switch (type) {
        case 'l': { std::int64_t x = i; self->write(&x, sizeof x); break; }
        case 'i': { auto x = static_cast<std::int32_t>(i); self->write(&x, sizeof x); break; }
        case 's': { auto x = static_cast<std::int16_t>(i); self->write(&x, sizeof x); break; }
        // The narrow formats keep only the low bits: -1 stored as 'w' reads back as 65535, and 300
        // stored as 'b' as 44.
        case 'w': { auto x = static_cast<std::uint16_t>(i); self->write(&x, sizeof x); break; }
        case 'c': { auto x = static_cast<std::int8_t>(i); self->write(&x, sizeof x); break; }
        case 'b': { auto x = static_cast<std::uint8_t>(i); self->write(&x, sizeof x); break; }
        case 'f': { float x = f; self->write(&x, sizeof x); break; }
        case 'd': { double x = f; self->write(&x, sizeof x); break; }
        default: chargeFor(v, 1, self->data.size()); return sq_throwerror(v, "invalid format");
    }
    chargeFor(v, 1, self->data.size());
    return 0;
}

SQInteger blob_readblob(HSQUIRRELVM v) {
    SQSTD_SELF_BLOB(v);
    SQInteger size = integerArg(v, 2);
    if (size < 0) return sq_throwerror(v, "invalid size");
    if (self->pos >= self->data.size()) return sq_throwerror(v, "no data left to read");
    // Asking for more than is left gives a shorter blob, not an error: 50 requested with 10 left
    // returns 10 bytes.
    std::size_t n = std::min(static_cast<std::size_t>(size), self->data.size() - self->pos);
    // The new blob is made zeroed, then filled: both passes are watched.
    SQUserPointer dest = sqstd_createblob(v, static_cast<SQInteger>(n));
    if (!dest) return SQ_ERROR;
    auto* target = static_cast<std::uint8_t*>(dest);
    for (std::size_t done = 0; done < n;) {
        const std::size_t step = std::min(sqstd::kWatchChunkBytes, n - done);
        std::memcpy(target + done, self->data.data() + self->pos + done, step);
        done += step;
        if (!sqstd::watchBytes(v, step)) return SQ_ERROR;
    }
    // Moved only after the whole copy, so a stopped read leaves the position where it was. The new
    // blob is still on top of the stack and becomes the return value.
    self->pos += n;
    return 1;
}

SQInteger blob_writeblob(HSQUIRRELVM v) {
    SQSTD_SELF_BLOB(v);
    Blob* src = blobAt(v, 2);
    if (!src) return sq_throwerror(v, "blob expected");
    const std::size_t n = src->data.size();
    if (self->pos + n > static_cast<std::size_t>(kMaxBlobSize)) return sq_throwerror(v, "io error");
    const std::size_t end = self->pos + n;
    if (end > self->data.size() && !chargeFor(v, 1, end)) return SQ_ERROR;
    // The source may be this very blob: it is copied first (a transient copy
    // of at most what the script already holds).
    std::vector<std::uint8_t> copy;
    // Filling straight from its own bytes would read memory that growth may have moved, or bytes
    // already overwritten. With 10 bytes and the position at 4, the copy makes bytes 4 to 13 the
    // old bytes 0 to 9.
    if (src == self) {
        if (!fill(v, copy, 0, src->data.data(), n)) {
            chargeFor(v, 1, self->data.size());
            return SQ_ERROR;
        }
    }
    const std::uint8_t* from = src == self ? copy.data() : src->data.data();
    if (!fill(v, self->data, self->pos, from, n)) {
        chargeFor(v, 1, self->data.size());
        return SQ_ERROR;
    }
    // The position advances only on success; after a stop the size and the position are the old
    // ones, though bytes within the old size may be overwritten.
    self->pos = end;
    sq_pushinteger(v, static_cast<SQInteger>(n));
    return 1;
}

// Byte access through b[i]; a key that is not an integer is reported as
// missing so that the usual "does not exist" error follows.
SQInteger blob_get(HSQUIRRELVM v) {
    SQSTD_SELF_BLOB(v);
    if (sq_gettype(v, 2) != OT_INTEGER) {
        sq_pushnull(v);
        return sq_throwobject(v);
    }
    SQInteger idx = integerArg(v, 2);
    // Negative indexes are refused and do not count from the end.
    if (idx < 0 || idx >= static_cast<SQInteger>(self->data.size())) return sq_throwerror(v, "index out of range");
    sq_pushinteger(v, self->data[static_cast<std::size_t>(idx)]);
    return 1;
}

SQInteger blob_set(HSQUIRRELVM v) {
    SQSTD_SELF_BLOB(v);
    if (sq_gettype(v, 2) != OT_INTEGER) {
        sq_pushnull(v);
        return sq_throwobject(v);
    }
    SQInteger idx = integerArg(v, 2);
    if (idx < 0 || idx >= static_cast<SQInteger>(self->data.size())) return sq_throwerror(v, "index out of range");
    SQInteger val = integerArg(v, 3);
    // Keeps the low 8 bits: 256 stores 0 and -1 stores 255. Assignment cannot grow the blob, as
    // the index must already exist.
    self->data[static_cast<std::size_t>(idx)] = static_cast<std::uint8_t>(val);
    sq_push(v, 3);
    return 1;
}

SQInteger blob_nexti(HSQUIRRELVM v) {
    SQSTD_SELF_BLOB(v);
    // Iteration protocol of foreach: a null key asks for the first index, and a null answer ends
    // the loop. A 3-byte blob gives 0, 1, 2, then null. Returning 0 for an empty blob pushes
    // nothing, which the machine takes as null.
    if (sq_gettype(v, 2) == OT_NULL) {
        if (self->data.empty()) return 0;
        sq_pushinteger(v, 0);
        return 1;
    }
    SQInteger idx = integerArg(v, 2);
    if (idx + 1 < static_cast<SQInteger>(self->data.size())) {
        sq_pushinteger(v, idx + 1);
        return 1;
    }
    sq_pushnull(v);
    return 1;
}

SQInteger blob_typeof(HSQUIRRELVM v) {
    sq_pushstring(v, "blob", -1);
    return 1;
}

// The counts include the object itself; a negative count is a minimum, which makes the
// constructor's size and the origin of seek optional. Methods that ignore the result of a getter
// rely on the 'n' masks, while the '.' entries check their key themselves. The null row ends the
// registration loop.
const SQRegFunction kBlobMethods[] = {
    {"constructor", blob_constructor, -1, "xn"},
    {"len", blob_len, 1, "x"},
    {"tell", blob_tell, 1, "x"},
    {"eos", blob_eos, 1, "x"},
    {"flush", blob_flush, 1, "x"},
    {"seek", blob_seek, -2, "xnn"},
    {"resize", blob_resize, 2, "xn"},
    {"swap2", blob_swap2, 1, "x"},
    {"swap4", blob_swap4, 1, "x"},
    {"readn", blob_readn, 2, "xn"},
    {"writen", blob_writen, 3, "xnn"},
    {"readblob", blob_readblob, 2, "xn"},
    {"writeblob", blob_writeblob, 2, "xx"},
    {"_get", blob_get, 2, "x."},
    {"_set", blob_set, 3, "x.n"},
    {"_nexti", blob_nexti, 2, "x."},
    {"_typeof", blob_typeof, 1, "x"},
    {"_cloned", blob_cloned, 2, "xx"},
    {nullptr, nullptr, 0, nullptr},
};

// Reinterprets the float's bits as an integer instead of converting the value: 1.0 gives
// 1065353216 (0x3F800000). The static_assert stops the build if SQFloat is not 32 bits wide.
SQInteger bl_castf2i(HSQUIRRELVM v) {
    SQFloat f = 0;
    sq_getfloat(v, 2, &f);
    std::int32_t bits;
    static_assert(sizeof bits == sizeof f);
    std::memcpy(&bits, &f, sizeof bits);
    sq_pushinteger(v, bits);
    return 1;
}

SQInteger bl_casti2f(HSQUIRRELVM v) {
    SQInteger i = 0;
    sq_getinteger(v, 2, &i);
    // Only the low 32 bits count, so both the signed result of castf2i and its unsigned equivalent
    // give the same float back.
    auto bits = static_cast<std::uint32_t>(i);
    SQFloat f;
    std::memcpy(&f, &bits, sizeof f);
    sq_pushfloat(v, f);
    return 1;
}

SQInteger bl_swap2(HSQUIRRELVM v) {
    SQInteger i = 0;
    sq_getinteger(v, 2, &i);
    // The upper bits of the argument are dropped and the result is sign-extended from 16 bits: 128
    // (0x0080) becomes 0x8000, returned as -32768.
    sq_pushinteger(v, static_cast<std::int16_t>(byteSwapped(static_cast<std::uint16_t>(i))));
    return 1;
}

SQInteger bl_swap4(HSQUIRRELVM v) {
    SQInteger i = 0;
    sq_getinteger(v, 2, &i);
    sq_pushinteger(v, static_cast<std::int32_t>(byteSwapped(static_cast<std::uint32_t>(i))));
    return 1;
}

SQInteger bl_swapfloat(HSQUIRRELVM v) {
    SQFloat f = 0;
    sq_getfloat(v, 2, &f);
    std::uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    bits = byteSwapped(bits);
    std::memcpy(&f, &bits, sizeof f);
    sq_pushfloat(v, f);
    return 1;
}

const SQRegFunction kBlobFunctions[] = {
    {"castf2i", bl_castf2i, 2, ".n"},
    {"casti2f", bl_casti2f, 2, ".n"},
    {"swap2", bl_swap2, 2, ".n"},
    {"swap4", bl_swap4, 2, ".n"},
    {"swapfloat", bl_swapfloat, 2, ".n"},
    {nullptr, nullptr, 0, nullptr},
};

}  // namespace

SQRESULT sqstd_getblob(HSQUIRRELVM v, SQInteger idx, SQUserPointer* ptr) {
    Blob* b = blobAt(v, idx);
    if (!b) return sq_throwerror(v, "not a blob");
    // Points into the blob's own storage, so it holds only until the blob is resized, grown by a
    // write or released. A null `ptr` makes the call a plain type check.
    if (ptr) *ptr = b->data.data();
    return SQ_OK;
}

SQInteger sqstd_getblobsize(HSQUIRRELVM v, SQInteger idx) {
    Blob* b = blobAt(v, idx);
    // -1 marks something that is not a blob, since 0 is a valid size.
    return b ? static_cast<SQInteger>(b->data.size()) : -1;
}

SQUserPointer sqstd_createblob(HSQUIRRELVM v, SQInteger size) {
    SQInteger top = sq_gettop(v);
    sq_pushregistrytable(v);
    sq_pushstring(v, kBlobRegistryKey, -1);
    // The lookup replaces the key with the class. Once the registry is removed, the class is
    // called like a function, with the root table as `this` and the size as its argument, so the
    // script-side constructor does the limit check, the charge and the zeroing.
    if (SQ_SUCCEEDED(sq_get(v, -2))) {
        sq_remove(v, -2);  // the registry
        sq_pushroottable(v);
        sq_pushinteger(v, size);
        if (SQ_SUCCEEDED(sq_call(v, 2, SQTrue, SQFalse))) {
            sq_remove(v, -2);  // the class
            SQUserPointer p = nullptr;
            // On success the new instance stays on the stack above the caller's values, and the
            // caller must keep it referenced while using the pointer.
            if (SQ_SUCCEEDED(sqstd_getblob(v, -1, &p))) return p;
        }
    }
    // Drops whatever the failed step left, so the caller's stack is as it was before the call.
    sq_settop(v, top);
    return nullptr;
}

SQRESULT sqstd_register_bloblib(HSQUIRRELVM v) {
    if (sq_gettype(v, -1) != OT_TABLE && sq_gettype(v, -1) != OT_CLASS) return SQ_ERROR;
    sq_pushstring(v, "blob", -1);
    if (SQ_FAILED(sq_newclass(v, SQFalse))) {
        sq_pop(v, 1);
        return SQ_ERROR;
    }
    // Without the tag blobAt would refuse the instances of this class, so it is set before scripts
    // can reach the class.
    sq_settypetag(v, -1, const_cast<char*>(kBlobTag));
    sqstd::registerFunctions(v, kBlobMethods);
    // Kept in the registry so sqstd_createblob works even if a script replaces
    // the global name.
    sq_pushregistrytable(v);
    sq_pushstring(v, kBlobRegistryKey, -1);
    // With the registry and the key above it, the class is third from the top; pushing it again
    // leaves the original in place for the slot made below.
    sq_push(v, -3);
    sq_newslot(v, -3, SQFalse);
    sq_pop(v, 1);
    // The name and the class are the top two values here, so -3 is the caller's table or class.
    // The slot consumes both, which puts that target back on top for the free functions.
    if (SQ_FAILED(sq_newslot(v, -3, SQFalse))) return SQ_ERROR;
    sqstd::registerFunctions(v, kBlobFunctions);
    return SQ_OK;
}
