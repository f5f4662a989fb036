// Saving compiled functions to a byte stream and loading them back.
//
// A stream holds one closure's function prototype tree. It starts with a
// header that names the format version and the sizes of the integer, float
// and character types plus the instruction set size, so a stream from a
// differently configured build is refused, and ends with a checksum of every
// byte before it. Loading treats the stream as untrusted: every count, index
// and instruction operand is checked before the function can run.
#pragma once

#include "sqobject.h"

#include <cstddef>
#include <cstdint>

// Writes the closure on top of the stack. Native closures and closures that
// capture free variables are refused.
SQRESULT SQWriteClosure(SQVM *v, SQWRITEFUNC writef, SQUserPointer up);

// Reads a closure and pushes it, bound to the VM's root table.
SQRESULT SQReadClosure(SQVM *v, SQREADFUNC readf, SQUserPointer up);

// True when the stream's header (tag, format version, type sizes and
// instruction set) is one this build reads: the first checks of a load.
bool SQStreamHeaderAccepted(const uint8_t *data, size_t size);

// The checksum that closes a stream; it covers every byte before it and is
// stored as the stream's last four bytes, least significant byte first.
uint32_t SQStreamChecksum(const uint8_t *data, size_t size);
