// Register bytecode. Every instruction carries an op, a small flag byte and
// three operands: a (register, 16 bits), b and c (32 bits).
#pragma once

#define SQ_NO_TARGET 0xFFFF

enum SQOpcode {
    OP_LINE,        // debug hook line event; b = line
    OP_LOAD,        // R[a] = K[b]
    OP_LOADINT,     // R[a] = b
    OP_LOADFLOAT,   // R[a] = float bits b
    OP_LOADNULLS,   // R[a .. a+b) = null
    OP_LOADBOOL,    // R[a] = b != 0
    OP_LOADROOT,    // R[a] = root table
    OP_MOVE,        // R[a] = R[b]
    OP_GETOUTER,    // R[a] = outer[b]
    OP_SETOUTER,    // outer[b] = R[c]
    OP_GETK,        // R[a] = R[b][K[c]]; x = 1: 'this' lookup falling back to the root table
    OP_GET,         // R[a] = R[b][R[c]]
    OP_SETK,        // R[a][K[b]] = R[c]; x as GETK
    OP_SET,         // R[a][R[b]] = R[c]
    OP_NEWSLOT,     // R[a][R[b]] <- R[c]
    OP_NEWSLOTA,    // class member: R[a][R[b]] <- R[b+1], attributes R[b+2] when x & 2, static when x & 1
    OP_DELETE,      // R[a] = delete R[b][R[c]]
    OP_PREPCALL,    // R[a] = R[b][R[c]]; R[a+1] = R[b]
    OP_PREPCALLK,   // R[a] = R[b][K[c]]; R[a+1] = R[b]
    OP_CALL,        // R[a] = R[b](R[b+1] .. R[b+c]) ; c = number of args including 'this'
    OP_TAILCALL,
    OP_RETURN,      // return R[a] (x = 1) or null
    OP_ADD, OP_SUB, OP_MUL, OP_DIV, OP_MOD,  // R[a] = R[b] op R[c]
    OP_ADDI,        // R[a] = R[b] + c (c immediate integer)
    OP_BITW,        // R[a] = R[b] op R[c]; x = BW_*
    OP_EQ, OP_NE,   // R[a] = R[b] ==/!= R[c]
    OP_CMP,         // R[a] = R[b] cmp R[c]; x = CMP_*
    OP_JCMP,        // if !(R[a] cmp R[b]) jump c; x = CMP_*
    OP_NOT, OP_NEG, OP_BNOT,  // R[a] = op R[b]
    OP_JMP,         // ip += b
    OP_JZ,          // if !R[a] ip += b
    OP_JNZ,         // if R[a] ip += b
    OP_NEWTABLE,    // R[a] = {} (b = size hint)
    OP_NEWARRAY,    // R[a] = [] (b = size hint)
    OP_APPENDARRAY, // R[a].append(R[b])
    OP_NEWCLASS,    // R[a] = class; b = base register or -1, c = attributes register or -1
    OP_CLOSURE,     // R[a] = closure(functions[b]); default parameters from R[c..]
    OP_TYPEOF,      // R[a] = typeof R[b]
    OP_INSTANCEOF,  // R[a] = R[b] instanceof R[c]
    OP_IN,          // R[a] = R[b] in R[c]
    OP_CLONE,       // R[a] = clone R[b]
    OP_INCL,        // R[a] += c (x = 1: R[b] = old value first)
    OP_FOREACH,     // container R[a], iterator R[a+1], key R[a+2], value R[a+3]; at end jump b
    OP_POSTFOREACH, // generators: if R[a] died jump b
    OP_YIELD,       // yield R[a] (x = 1) or null
    OP_RESUME,      // R[a] = resume R[b]
    OP_PUSHTRAP,    // try: error value to R[a], handler at ip + b
    OP_POPTRAP,     // drop b traps
    OP_THROW,       // throw R[a]
    OP_CLOSE,       // close outers at registers >= a
    OP_GETBASE,     // R[a] = base class of the current method
    OP_GETCALLEE,   // R[a] = running closure
    OP_ARITHI,      // R[a] = R[b] op c (c immediate integer); x = '+', '-', '*', '/' or '%'
    OP_JCMPI,       // if !(R[a] cmp b) jump c (b immediate integer); x = CMP_*
    OP_LAST
};

enum { BW_AND, BW_OR, BW_XOR, BW_SHL, BW_SHR, BW_USHR };
enum { CMP_LT, CMP_LE, CMP_GT, CMP_GE, CMP_3W };
