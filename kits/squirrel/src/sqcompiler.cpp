// Single pass compiler from source text to register bytecode.
#include "sqcompiler.h"

#include "sqcstack.h"
#include "sqlexer.h"
#include "sqopcodes.h"
#include "sqvm.h"

#include <cstring>

namespace {

// This counts live DepthGuard objects, not brackets in the text. A top-level statement takes one
// guard and each level of parentheses adds four, in Expression, Binary, Unary and Factor. So 48
// nested parentheses reach 1 + 4 * 49 = 197 and pass, while 49 reach 201 and are refused.
// SQCStack::Low can stop the descent earlier.
const int kMaxNesting = 200;    // statement / expression nesting
// Must stay below 65536, because Emit narrows the register operand a to 16 bits and a larger
// number would silently wrap to another register.
const int kMaxRegisters = 60000;

// The kind decides which fields of Exp are meaningful and which registers FreeExp gives back.
// E_REG, E_INDEX, E_INDEXK and E_CMP can own temporaries; the others own none, so dropping one of
// them costs nothing. E_LOCAL names a local in place, and its register must not be treated as
// scratch space.
enum ExpKind {
    E_VOID, E_NULL, E_TRUE, E_FALSE, E_INT, E_FLOAT, E_K, E_LOCAL, E_REG, E_OUTER, E_INDEX, E_INDEXK, E_THISK,
    E_CMP, E_CONSTOBJ
};

// Describes a value that has been parsed but not yet loaded. Keeping a.b as E_INDEXK instead of
// fetching it at once lets the caller choose later between a read, a store, a delete or a method
// call, and keeping 3 as E_INT lets it be folded. Discharge emits the load when a register is
// finally needed.
struct Exp {
    ExpKind k = E_VOID;
    int reg = 0;       // register (local/temp/object)
    int key = 0;       // key register / literal index / outer index / second operand
    int cmpop = 0;     // for E_CMP: -1 eq, -2 ne, else CMP_*
    bool immkey = false;  // E_CMP: the second operand is the integer in ival, not a register
    SQInteger ival = 0;
    SQFloat fval = 0;
    bool isbase = false;  // object is 'base': calls keep the current 'this'
    SQObjectPtr cobj;     // E_CONSTOBJ
    // Factor also sets this for a plain constant, but then the text holds no dot. Expression and
    // IncDec therefore search for '.' to tell "E.A" from "A" when they pick the error message.
    std::string constname;  // an enum member ("E.A"): not assignable
};

// The registers of successive locals are consecutive, and temporaries live above the last one. The
// captured flag is set by FindOuter when an inner function uses the local, which makes PopLocals
// emit OP_CLOSE for its scope.
struct LocalVar {
    SQObjectPtr name;
    int reg;
    SQInteger startop;
    bool captured;
};

struct LoopInfo {
    std::vector<int> breaks;
    std::vector<int> continues;
    int nlocals;   // active locals when the loop began
    int ntraps;    // active traps when the loop began
    bool isswitch;
};

// Compile state of one function, linked to the enclosing function through parent. It lives on the
// C++ stack of Compile or FunctionExp, while protoobj holds the counted reference and proto is
// just a plain pointer to the same object. Registers below NLocalRegs() belong to locals, those
// from there up to freereg are live temporaries, and maxstack remembers the highest freereg
// reached.
struct FuncState {
    FuncState *parent = nullptr;
    SQObjectPtr protoobj;
    SQFunctionProto *proto = nullptr;
    std::vector<LocalVar> locals;
    int freereg = 0;
    int maxstack = 1;
    SQObjectPtr literalmap;  // table: literal -> index
    std::vector<LoopInfo> loops;
    int ntraps = 0;
    SQInteger lastline = -1;
};

// Recursive descent parser that emits instructions while it reads, with no syntax tree between.
// Parsing methods fill an Exp; ToAnyReg, ToNextReg, ToReg or JumpIfFalse turn it into code. _token
// is one token ahead, _fs is the function that receives code, and temporaries are handed out and
// returned in stack order. Forward jumps are emitted with an empty offset and patched once the
// target is known. An error leaves by exception, so a half-built function is simply abandoned.
class Compiler {
public:
    Compiler(SQVM *vm, const std::string &src, const SQChar *sourcename, bool debuginfo)
        : _lex(vm->_ss, src), _vm(vm), _ss(vm->_ss), _debuginfo(debuginfo) {
        _sourcename = _ss->Str(sourcename ? sourcename : "");
    }

    // Compiles the whole text as the body of a function called "main" that takes 'this' in
    // register 0 and the extra arguments in register 1. The first Lex() must come after InitFunc
    // and before the loop, since each Statement expects its first token to be in _token already.
    SQObjectPtr Compile() {
        FuncState fs;
        InitFunc(fs, nullptr);
        _fs = &fs;
        fs.proto->_name = _ss->Str("main");
        DeclareLocal(_ss->Str("this"));
        fs.proto->_nparameters = 1;
        fs.proto->_varparams = true;
        fs.proto->_parameters.push_back(_ss->Str("this"));
        DeclareLocal(_ss->Str("vargv"));
        Lex();
        while (_token != TK_EOS) {
            Statement();
            // A statement that ended in '}' or ';' needs no separator, so "if (x) { } y" is
            // accepted on one line. After anything else a semicolon, a line break, a closing brace
            // or the end of the text has to follow.
            if (_lex._prevtoken != '}' && _lex._prevtoken != ';') OptionalSemicolon();
        }
        FinishFunc(fs);
        return fs.protoobj;
    }

    SQLexer _lex;  // public for error positions

private:
    SQVM *_vm;
    SQSharedState *_ss;
    bool _debuginfo;
    SQObjectPtr _sourcename;
    FuncState *_fs = nullptr;
    SQInteger _token = 0;
    int _depth = 0;

public:
    Compiler(const Compiler &) = delete;

private:
    // Held by Expression, Binary, Unary, Factor and Statement, through which the recursion of the
    // parser passes. A new recursive path must go through one of them or hold a guard itself, or
    // deeply nested text could exhaust the C stack.
    struct DepthGuard {
        Compiler *c;
        explicit DepthGuard(Compiler *cc) : c(cc) {
            // Each level is a descent of the compiler on the C stack, several
            // frames deep for an expression.
            if (++c->_depth > kMaxNesting || SQCStack::Low()) c->_lex.Error("script too deeply nested");
        }
        ~DepthGuard() { c->_depth--; }
    };

    [[noreturn]] void Error(const char *msg) { _lex.Error("%s", msg); }

    // Moves _token on by one. The lexer's _svalue, _nvalue and _fvalue belong to the current
    // token, so callers copy or use them before calling this. A stop requested through WatchWork
    // becomes a compile error that carries the VM's last error if that is a string.
    void Lex() {
        _token = _lex.Lex();
        // A script compiling a large text (compilestring) is watched as its
        // loops are: each token counts as a step of its run.
        if (!_vm->WatchWork(1)) {
            throw SQCompileError{sq_type(_vm->_lasterror) == OT_STRING ? _stringval(_vm->_lasterror)
                                                                       : "stopped by the host"};
        }
    }

    // Checks the current token and steps past it, so on return _token is the one after tok. Codes
    // above 255 are named tokens and need a text for the message; lower codes are the characters
    // themselves and print with %c.
    void Expect(SQInteger tok) {
        if (_token != tok) {
            if (tok == TK_IDENTIFIER) _lex.Error("expected 'IDENTIFIER'");
            const char *s = _lex.Tok2Str(tok);
            if (tok > 255 && !s) {
                switch (tok) {
                case TK_STRING_LITERAL: _lex.Error("expected 'STRING_LITERAL'");
                case TK_INTEGER: _lex.Error("expected 'INTEGER'");
                case TK_FLOAT: _lex.Error("expected 'FLOAT'");
                default: _lex.Error("unexpected token");
                }
            }
            if (s) _lex.Error("expected '%s'", s);
            _lex.Error("expected '%c'", (char)tok);
        }
        Lex();
    }
    SQObjectPtr ExpectId() {
        if (_token != TK_IDENTIFIER) _lex.Error("expected 'IDENTIFIER'");
        SQObjectPtr r = _lex._svalue;
        Lex();
        return r;
    }
    // A line break counts as an end because the lexer leaves '\n' in _prevtoken when one came
    // before the current token. The closing brace and the end of the text are accepted but not
    // consumed, as the enclosing construct still has to see them.
    bool IsEndOfStatement() {
        return (_lex._prevtoken == '\n') || _token == TK_EOS || _token == '}' || _token == ';';
    }
    void OptionalSemicolon() {
        if (_token == ';') { Lex(); return; }
        if (!IsEndOfStatement()) Error("end of statement expected (; or lf)");
    }

    // ------------------------------------------------------------ function state
    void InitFunc(FuncState &fs, FuncState *parent) {
        fs.parent = parent;
        fs.proto = new SQFunctionProto();
        fs.proto->_sharedstate = _ss;
        fs.protoobj = fs.proto;
        fs.proto->_sourcename = _sourcename;
        fs.literalmap = SQTable::Create(_ss, 0);
    }
    // Must run while _fs still points at fs, because both Emit and CloseLocalInfo write to the
    // current function. The final return is added even after an explicit one, so a jump patched to
    // the end of the body still lands on an instruction. The locals left at this point, such as
    // the parameters, stay visible up to that end.
    void FinishFunc(FuncState &fs) {
        // implicit 'return null'
        Emit(OP_RETURN, 0, 0, 0, 0);
        SQInteger n = (SQInteger)fs.proto->_instructions.size();
        for (auto &l : fs.locals) CloseLocalInfo(l, n);
        fs.proto->_stacksize = fs.maxstack + 1;
    }
    void CloseLocalInfo(LocalVar &l, SQInteger endop) {
        SQLocalVarInfo li;
        li.name = l.name;
        li.start_op = (SQUnsignedInteger)l.startop;
        li.end_op = (SQUnsignedInteger)endop;
        li.pos = (SQUnsignedInteger)l.reg;
        _fs->proto->_localvarinfos.push_back(li);
    }
    int CodeSize() { return (int)_fs->proto->_instructions.size(); }
    // Appends one instruction and returns its index, which callers keep for patching. When the
    // source line differs from the previous instruction's, a line entry is added that starts at
    // the next index, so the table has one entry per run of instructions and not one per
    // instruction.
    int Emit(int op, int a, int b = 0, int c = 0, int x = 0) {
        SQInteger line = _lex._prevtokenline;
        if (line != _fs->lastline) {
            if (_debuginfo && op != OP_LINE) {
                // lastline is set before the nested Emit so that the nested call sees no change of
                // line and adds neither a second OP_LINE nor a line entry of its own. The entry
                // pushed afterwards then starts just behind the OP_LINE.
                _fs->lastline = line;
                Emit(OP_LINE, 0, (int)line);
            }
            _fs->lastline = line;
            SQLineInfo li{line, CodeSize()};
            _fs->proto->_lineinfos.push_back(li);
        }
        // Operand widths differ: x keeps 8 bits, a keeps 16, b and c are full ints. That is why
        // registers to be written go in a, small flags in x, and jump offsets, literal indexes and
        // possibly negative values in b or c.
        SQInstruction i;
        i.op = (uint8_t)op;
        i.x = (uint8_t)x;
        i.a = (uint16_t)a;
        i.b = b;
        i.c = c;
        _fs->proto->_instructions.push_back(i);
        return CodeSize() - 1;
    }
    // The reference points into a growing vector, so it must not be kept across an Emit, which may
    // move the instructions.
    SQInstruction &Ins(int pc) { return _fs->proto->_instructions[pc]; }
    int EmitJump(int op, int a = 0) { return Emit(op, a, 0); }
    // Offsets count from the instruction after the jump. A jump at 10 that should land on 15
    // stores 15 - 11 = 4, and one at 20 going back to 10 stores 10 - 21 = -11. Since they are
    // relative, a block of code can be moved as a whole, which ForStatement relies on.
    void PatchTo(int pc, int target) { Ins(pc).b = target - (pc + 1); }
    void PatchHere(int pc) { PatchTo(pc, CodeSize()); }
    // Same offset rule as PatchTo, but a compare jump already uses a and b for its operands, so
    // the offset goes in c.
    void PatchCmpJump(int pc, int target) { Ins(pc).c = target - (pc + 1); }

    // Returns the index of a constant in the current function's literal list, adding it at first
    // use. The map and the list grow together, so a stored number is the position of its literal,
    // and a name used ten times in a function takes one entry. Indexes are valid for the current
    // function alone.
    int Literal(const SQObjectPtr &o) {
        SQObjectPtr idx;
        if (_table(_fs->literalmap)->Get(o, idx)) return (int)_integer(idx);
        int n = (int)_fs->proto->_literals.size();
        _fs->proto->_literals.push_back(o);
        _table(_fs->literalmap)->NewSlot(o, SQObjectPtr((SQInteger)n));
        return n;
    }

    // Takes the lowest free register. Registers form a stack, so the new one sits directly above
    // all live ones, and calls, default values and table slots depend on this to get neighbouring
    // registers.
    int AllocReg() {
        int r = _fs->freereg++;
        if (r >= kMaxRegisters) Error("too many locals or temporaries");
        if (_fs->freereg > _fs->maxstack) _fs->maxstack = _fs->freereg;
        return r;
    }
    int NLocalRegs() { return _fs->locals.empty() ? 0 : _fs->locals.back().reg + 1; }
    // Does nothing for a local, so callers can free an operand without asking what it is. A
    // temporary must be the topmost one: with freereg at 7, register 6 may be freed and 5 may not.
    // The check turns a wrong order into an error at compile time, before two values can end up
    // sharing a register.
    void FreeReg(int r) {
        if (r >= NLocalRegs()) {
            _fs->freereg--;
            if (r != _fs->freereg) Error("internal compiler error (register)");
        }
    }
    // Gives back the temporaries e owns, but leaves e's fields as they are. Code after it may
    // still name those registers as operands, since their contents last until something else is
    // written there. With two operands the higher register goes first, to keep the stack order
    // FreeReg demands.
    void FreeExp(Exp &e) {
        switch (e.k) {
        case E_REG: FreeReg(e.reg); break;
        case E_INDEX:
            if (e.key > e.reg) { FreeReg(e.key); FreeReg(e.reg); }
            else { FreeReg(e.reg); FreeReg(e.key); }
            break;
        case E_INDEXK: FreeReg(e.reg); break;
        case E_CMP:
            if (e.immkey) FreeReg(e.reg);
            else if (e.key > e.reg) { FreeReg(e.key); FreeReg(e.reg); }
            else { FreeReg(e.reg); FreeReg(e.key); }
            break;
        default: break;
        }
    }
    // Valid only when no temporaries are live, as the new register must directly follow the last
    // local. It emits nothing, so the register can hold an old value until the caller stores one.
    int DeclareLocal(const SQObjectPtr &name) {
        // locals must sit right above the previous locals
        int r = AllocReg();
        if (r != NLocalRegs()) Error("internal compiler error (local)");
        _fs->locals.push_back(LocalVar{name, r, CodeSize(), false});
        return r;
    }
    // Turns the temp at register r into a named local.
    void BindLocal(const SQObjectPtr &name, int r) {
        if (r != NLocalRegs() || r != _fs->freereg - 1) Error("internal compiler error (bind)");
        _fs->locals.push_back(LocalVar{name, r, CodeSize(), false});
    }
    // Ends the scope of the locals past the first n and resets freereg to the lowest one removed.
    // One OP_CLOSE with that lowest register covers the whole group, and it is emitted only if an
    // inner function captured at least one of them.
    void PopLocals(size_t n) {
        bool captured = false;
        int firstreg = -1;
        while (_fs->locals.size() > n) {
            LocalVar &l = _fs->locals.back();
            if (l.captured) captured = true;
            firstreg = l.reg;
            CloseLocalInfo(l, CodeSize());
            _fs->locals.pop_back();
        }
        if (firstreg >= 0) {
            if (captured) Emit(OP_CLOSE, firstreg);
            _fs->freereg = firstreg;
        }
    }
    // Searches from the newest to the oldest, so an inner declaration hides an outer one of the
    // same name.
    int FindLocal(FuncState *fs, SQString *name) {
        for (int i = (int)fs->locals.size() - 1; i >= 0; i--)
            if (_string(fs->locals[i].name) == name) return i;
        return -1;
    }
    // Finds name in the enclosing functions and returns its index in fs's own list of outer
    // values, or -1. The recursion gives each function in between an entry too: if C inside B
    // inside A uses a local of A, B gets an entry of type 0 with A's register and C one of type 1
    // with the index of B's entry. Each closure thus needs to look just one level up.
    int FindOuter(FuncState *fs, SQString *name) {
        auto &ov = fs->proto->_outervalues;
        for (size_t i = 0; i < ov.size(); i++)
            if (_string(ov[i].name) == name) return (int)i;
        if (!fs->parent) return -1;
        int l = FindLocal(fs->parent, name);
        if (l >= 0) {
            // Without this mark the parent would leave the scope without OP_CLOSE, and the
            // register could be reused while a closure still refers to it.
            fs->parent->locals[l].captured = true;
            ov.push_back(SQOuterVar{SQObjectPtr(name), fs->parent->locals[l].reg, 0});
            return (int)ov.size() - 1;
        }
        int o = FindOuter(fs->parent, name);
        if (o >= 0) {
            ov.push_back(SQOuterVar{SQObjectPtr(name), o, 1});
            return (int)ov.size() - 1;
        }
        return -1;
    }

    // ------------------------------------------------------------ expression discharge
    void Discharge(Exp &e, int target) {
        switch (e.k) {
        case E_NULL: Emit(OP_LOADNULLS, target, 1); break;
        case E_TRUE: Emit(OP_LOADBOOL, target, 1); break;
        case E_FALSE: Emit(OP_LOADBOOL, target, 0); break;
        // Integers that fit 32 bits travel in the instruction. A larger one, such as 3000000000
        // against the limit of 2147483647, goes through the literal list so that no bits are lost.
        case E_INT:
            if (e.ival >= INT32_MIN && e.ival <= INT32_MAX) Emit(OP_LOADINT, target, (int)e.ival);
            else Emit(OP_LOAD, target, Literal(SQObjectPtr(e.ival)));
            break;
        // The four bytes of the float are carried unchanged in the integer operand; a cast would
        // convert the value, turning 1.5 into 1.
        case E_FLOAT: {
            int32_t bits;
            memcpy(&bits, &e.fval, 4);
            Emit(OP_LOADFLOAT, target, bits);
            break;
        }
        case E_K: Emit(OP_LOAD, target, e.key); break;
        case E_CONSTOBJ: Emit(OP_LOAD, target, Literal(e.cobj)); break;
        case E_LOCAL:
        case E_REG:
            if (e.reg != target) Emit(OP_MOVE, target, e.reg);
            break;
        case E_OUTER: Emit(OP_GETOUTER, target, e.key); break;
        case E_INDEX: Emit(OP_GET, target, e.reg, e.key); break;
        case E_INDEXK: Emit(OP_GETK, target, e.reg, e.key); break;
        // The set x marks a lookup of a bare name, with 'this' in register 0 as the object. The
        // same flag goes with OP_SETK and OP_PREPCALLK for E_THISK, so the three must be kept in
        // step.
        case E_THISK: Emit(OP_GETK, target, 0, e.key, 1); break;
        case E_CMP:
            if (e.immkey) {
                // the operand is only needed in a register when the result is a value; the
                // comparison reads both operands before it writes, so target can hold it unless
                // target is the left operand itself (e.reg may already be freed here)
                if (target != e.reg) {
                    Emit(OP_LOADINT, target, (int)e.ival);
                    Emit(OP_CMP, target, e.reg, target, e.cmpop);
                } else {
                    int k = AllocReg();
                    Emit(OP_LOADINT, k, (int)e.ival);
                    Emit(OP_CMP, target, e.reg, k, e.cmpop);
                    FreeReg(k);
                }
                break;
            }
            if (e.cmpop == -1) Emit(OP_EQ, target, e.reg, e.key);
            else if (e.cmpop == -2) Emit(OP_NE, target, e.reg, e.key);
            else Emit(OP_CMP, target, e.reg, e.key, e.cmpop);
            break;
        case E_VOID: Error("expression expected"); break;
        }
    }
    // Frees first and allocates after, so the result takes the lowest register e held. For an
    // index with its object in 4 and key in 5 this emits OP_GET 4, 4, 5 and leaves 5 free. A
    // temporary already on top gets its own register back, and no move is emitted.
    void ToNextReg(Exp &e) {
        FreeExp(e);
        int r = AllocReg();
        Discharge(e, r);
        e = Exp();
        e.k = E_REG;
        e.reg = r;
    }
    // Avoids a copy for locals and temporaries. The register returned may be a local, so it is for
    // reading; code that needs a register to overwrite uses ToNextReg.
    int ToAnyReg(Exp &e) {
        if (e.k == E_LOCAL) return e.reg;
        if (e.k == E_REG) return e.reg;
        ToNextReg(e);
        return e.reg;
    }
    // Leaves e describing freed registers, so e must not be used or freed again afterwards.
    void ToReg(Exp &e, int target) {
        FreeExp(e);
        Discharge(e, target);
    }
    bool IsConstNum(const Exp &e) { return e.k == E_INT || e.k == E_FLOAT; }

    // Evaluates an expression into a fresh temp.
    int ExpToNextReg() {
        Exp e;
        Expression(e);
        ToNextReg(e);
        return e.reg;
    }

    // ------------------------------------------------------------ expressions
    void Expression(Exp &e) {
        DepthGuard g(this);
        Ternary(e);
        switch (_token) {
        case '=':
        case TK_NEWSLOT:
        case TK_PLUSEQ:
        case TK_MINUSEQ:
        case TK_MULEQ:
        case TK_DIVEQ:
        case TK_MODEQ: {
            SQInteger op = _token;
            if (e.constname.find('.') != std::string::npos) _lex.Error("invalid constant [%s]", e.constname.c_str());
            if (e.k != E_LOCAL && e.k != E_OUTER && e.k != E_INDEX && e.k != E_INDEXK && e.k != E_THISK)
                Error("can't assign expression");
            // Register 0 holds 'this' in each function, and method calls and bare names read it
            // there.
            if (e.k == E_LOCAL && e.reg == 0) Error("can't assign to 'this'");
            Lex();
            Exp rhs;
            Expression(rhs);
            Assign(e, rhs, op);
            break;
        }
        default: break;
        }
    }

    int ArithOpFor(SQInteger tok) {
        switch (tok) {
        case TK_PLUSEQ: case '+': return OP_ADD;
        case TK_MINUSEQ: case '-': return OP_SUB;
        case TK_MULEQ: case '*': return OP_MUL;
        case TK_DIVEQ: case '/': return OP_DIV;
        case TK_MODEQ: case '%': return OP_MOD;
        }
        return OP_ADD;
    }

    // Stores rhs in e and turns e into the value of the assignment. On entry the temporaries of e
    // are still held and those of rhs lie above them, and Result frees them in that order. Store
    // instructions leave the value where it was, so Result can move it down afterwards.
    void Assign(Exp &e, Exp &rhs, SQInteger op) {
        if (op == TK_NEWSLOT) {
            if (e.k == E_LOCAL || e.k == E_OUTER) Error("can't 'create' a local slot");
            int obj, key;
            if (e.k == E_THISK) {
                obj = 0;
                int vr = ToAnyReg(rhs);
                // OP_NEWSLOT takes its key from a register, unlike OP_SETK which names a literal,
                // so the key is loaded into a temporary for this one instruction.
                int kr = AllocReg();
                Emit(OP_LOAD, kr, e.key);
                Emit(OP_NEWSLOT, obj, kr, vr);
                FreeReg(kr);
                Result(e, rhs, vr);
                return;
            }
            obj = e.reg;
            if (e.k == E_INDEXK) {
                int vr = ToAnyReg(rhs);
                int kr = AllocReg();
                Emit(OP_LOAD, kr, e.key);
                Emit(OP_NEWSLOT, obj, kr, vr);
                FreeReg(kr);
                Result(e, rhs, vr);
                return;
            }
            key = e.key;
            int vr = ToAnyReg(rhs);
            Emit(OP_NEWSLOT, obj, key, vr);
            Result(e, rhs, vr);
            return;
        }
        if (op == '=') {
            switch (e.k) {
            case E_LOCAL:
                // The right side is computed straight into the local's register, so x = a + b
                // needs at most one move after the addition, and x = 5 is a single load.
                ToReg(rhs, e.reg);
                return;  // e stays the local
            case E_OUTER: {
                int vr = ToAnyReg(rhs);
                Emit(OP_SETOUTER, 0, e.key, vr);
                Result(e, rhs, vr);
                return;
            }
            case E_INDEX: {
                int vr = ToAnyReg(rhs);
                Emit(OP_SET, e.reg, e.key, vr);
                Result(e, rhs, vr);
                return;
            }
            case E_INDEXK: {
                int vr = ToAnyReg(rhs);
                Emit(OP_SETK, e.reg, e.key, vr);
                Result(e, rhs, vr);
                return;
            }
            case E_THISK: {
                int vr = ToAnyReg(rhs);
                Emit(OP_SETK, 0, e.key, vr, 1);
                Result(e, rhs, vr);
                return;
            }
            default: Error("can't assign expression");
            }
        }
        // compound assignment
        int aop = ArithOpFor(op);
        switch (e.k) {
        case E_LOCAL: {
            // Adding a small integer to a local needs no register for the number: x += 3 becomes
            // one OP_ADDI. Other operators and larger numbers take the general path.
            if (aop == OP_ADD && rhs.k == E_INT && rhs.ival >= INT32_MIN && rhs.ival <= INT32_MAX) {
                Emit(OP_ADDI, e.reg, e.reg, (int)rhs.ival);
                return;
            }
            int vr = ToAnyReg(rhs);
            Emit(aop, e.reg, e.reg, vr);
            FreeExp(rhs);
            return;
        }
        case E_OUTER: {
            int vr = ToAnyReg(rhs);
            int t = AllocReg();
            Emit(OP_GETOUTER, t, e.key);
            Emit(aop, t, t, vr);
            Emit(OP_SETOUTER, 0, e.key, t);
            FreeReg(t);
            Result(e, rhs, vr, t);
            return;
        }
        case E_INDEX:
        case E_INDEXK:
        case E_THISK: {
            // The right side has been parsed before the old value is read here, so t holds what
            // the slot contains after rhs ran. Object and key registers stay held through the read
            // and the write, so their expressions run once.
            int vr = ToAnyReg(rhs);
            int t = AllocReg();
            if (e.k == E_INDEX) Emit(OP_GET, t, e.reg, e.key);
            else if (e.k == E_INDEXK) Emit(OP_GETK, t, e.reg, e.key);
            else Emit(OP_GETK, t, 0, e.key, 1);
            Emit(aop, t, t, vr);
            if (e.k == E_INDEX) Emit(OP_SET, e.reg, e.key, t);
            else if (e.k == E_INDEXK) Emit(OP_SETK, e.reg, e.key, t);
            else Emit(OP_SETK, 0, e.key, t, 1);
            FreeReg(t);
            Result(e, rhs, vr, t);
            return;
        }
        default: Error("can't assign expression");
        }
    }
    // Leaves the assigned value as the expression's result, in the lowest freed register.
    void Result(Exp &e, Exp &rhs, int vr, int fromreg = -1) {
        bool rhstemp = (rhs.k == E_REG);
        if (rhstemp) FreeReg(vr);
        FreeExp(e);
        int r = AllocReg();
        int src = fromreg >= 0 ? fromreg : vr;
        if (src != r) Emit(OP_MOVE, r, src);
        e = Exp();
        e.k = E_REG;
        e.reg = r;
    }

    // Both branches must leave their value in the same register r, as the code after them cannot
    // know which one ran. The jump over the second branch is emitted before jf is patched, so a
    // false condition lands behind it. The branches are full expressions, so a ? b : c ? d : e
    // nests to the right.
    void Ternary(Exp &e) {
        LogicalOr(e);
        if (_token == '?') {
            Lex();
            CondJumpPrepare(e);
            int jf = JumpIfFalse(e);
            int r = AllocReg();
            Exp a;
            Expression(a);
            ToReg(a, r);
            int jend = EmitJump(OP_JMP);
            PatchCond(jf, CodeSize());
            Expect(':');
            Exp b;
            Expression(b);
            ToReg(b, r);
            PatchHere(jend);
            e = Exp();
            e.k = E_REG;
            e.reg = r;
        }
    }
    void CondJumpPrepare(Exp &) {}
    // Emits a jump taken when e is false; frees e. Returns the jump to patch (target in b or c).
    int JumpIfFalse(Exp &e) {
        if (e.k == E_CMP && e.cmpop >= 0 && e.cmpop != CMP_3W) {
            FreeExp(e);
            int pc = e.immkey ? Emit(OP_JCMPI, e.reg, (int)e.ival, 0, e.cmpop) : Emit(OP_JCMP, e.reg, e.key, 0, e.cmpop);
            return -pc - 1;  // negative: cmp jump (offset in c)
        }
        int r = ToAnyReg(e);
        FreeExp(e);
        return EmitJump(OP_JZ, r);
    }
    void PatchCond(int j, int target) {
        if (j < 0) PatchCmpJump(-j - 1, target);
        else PatchTo(j, target);
    }

    // The result is the value of the deciding operand, not a boolean. The left value is placed in
    // r and tested; if true, the jump skips the right side and r stays as it is, otherwise the
    // right side overwrites r. LogicalAnd works the same way with the opposite jump.
    void LogicalOr(Exp &e) {
        LogicalAnd(e);
        while (_token == TK_OR) {
            Lex();
            FreeExp(e);
            int r = AllocReg();
            Discharge(e, r);
            int j = EmitJump(OP_JNZ, r);
            Exp b;
            LogicalAnd(b);
            ToReg(b, r);
            PatchHere(j);
            e = Exp();
            e.k = E_REG;
            e.reg = r;
        }
    }
    void LogicalAnd(Exp &e) {
        Binary(e, 3);
        while (_token == TK_AND) {
            Lex();
            FreeExp(e);
            int r = AllocReg();
            Discharge(e, r);
            int j = EmitJump(OP_JZ, r);
            Exp b;
            Binary(b, 3);
            ToReg(b, r);
            PatchHere(j);
            e = Exp();
            e.k = E_REG;
            e.reg = r;
        }
    }
    // A higher number binds tighter. Tokens that are no binary operator give -1, which is below
    // any minimum passed to Binary and so ends its loop. Assignment, ?:, || and && have their own
    // methods and are missing here on purpose.
    static int Prec(SQInteger tok) {
        switch (tok) {
        case '|': return 3;
        case '^': return 4;
        case '&': return 5;
        case TK_EQ: case TK_NE: case TK_3WAYSCMP: return 6;
        case '<': case '>': case TK_LE: case TK_GE: case TK_IN: case TK_INSTANCEOF: return 7;
        case TK_SHIFTL: case TK_SHIFTR: case TK_USHIFTR: return 8;
        case '+': case '-': return 9;
        case '*': case '/': case '%': return 10;
        }
        return -1;
    }
    // Precedence climbing: the loop takes operators of at least minprec, and the right side is
    // parsed with p + 1. In a - b - c the right side of the first '-' stops at the second, giving
    // (a - b) - c, while in a - b * c the '*' has 10 against a minimum of 10 and is taken into the
    // right side.
    void Binary(Exp &e, int minprec) {
        DepthGuard g(this);
        Unary(e);
        for (;;) {
            SQInteger op = _token;
            int p = Prec(op);
            if (p < minprec) return;
            Lex();
            // A left side that needs code is evaluated before the right side is parsed, which
            // keeps evaluation from left to right. A numeric constant stays unloaded, so FoldConst
            // still gets its chance when the right side turns out constant as well.
            if (!IsConstNum(e)) ToAnyReg(e);
            Exp rhs;
            Binary(rhs, p + 1);
            if (IsConstNum(e) && IsConstNum(rhs) && FoldConst(op, e, rhs)) continue;
            if (rhs.k == E_INT && rhs.ival >= INT32_MIN && rhs.ival <= INT32_MAX) {
                // a small integer on the right travels inside the instruction
                bool ordered = op == '<' || op == '>' || op == TK_LE || op == TK_GE;
                bool arith = op == '+' || op == '-' || op == '*' || op == '/' || op == '%';
                if (ordered || arith) {
                    int lr = ToAnyReg(e);
                    Exp res;
                    if (ordered) {
                        res.k = E_CMP;
                        res.reg = lr;
                        res.immkey = true;
                        res.ival = rhs.ival;
                        res.cmpop = op == '<' ? CMP_LT : op == '>' ? CMP_GT : op == TK_LE ? CMP_LE : CMP_GE;
                    } else {
                        FreeExp(e);
                        int t = AllocReg();
                        // The operator token itself travels in x to select the operation. These
                        // five are single characters, so they fit the 8 bits.
                        Emit(OP_ARITHI, t, lr, (int)rhs.ival, (int)op);
                        res.k = E_REG;
                        res.reg = t;
                    }
                    e = res;
                    continue;
                }
            }
            int lr = ToAnyReg(e);
            int rr = ToAnyReg(rhs);
            // operands must be freed in reverse order of allocation
            auto freeBoth = [&]() {
                if (rhs.k == E_REG && e.k == E_REG && rhs.reg < e.reg) { FreeExp(e); FreeExp(rhs); }
                else { FreeExp(rhs); FreeExp(e); }
            };
            Exp res;
            switch (op) {
            case TK_EQ: case TK_NE: case '<': case '>': case TK_LE: case TK_GE: case TK_3WAYSCMP: {
                // operands stay in their registers; E_CMP frees the temps among them when used
                res.k = E_CMP;
                res.reg = lr;
                res.key = rr;
                res.cmpop = op == TK_EQ ? -1 : op == TK_NE ? -2 : op == '<' ? CMP_LT : op == '>' ? CMP_GT
                          : op == TK_LE ? CMP_LE : op == TK_GE ? CMP_GE : CMP_3W;
                e = res;
                continue;
            }
            default: break;
            }
            freeBoth();
            int t = AllocReg();
            switch (op) {
            case '+': Emit(OP_ADD, t, lr, rr); break;
            case '-': Emit(OP_SUB, t, lr, rr); break;
            case '*': Emit(OP_MUL, t, lr, rr); break;
            case '/': Emit(OP_DIV, t, lr, rr); break;
            case '%': Emit(OP_MOD, t, lr, rr); break;
            case '&': Emit(OP_BITW, t, lr, rr, BW_AND); break;
            case '|': Emit(OP_BITW, t, lr, rr, BW_OR); break;
            case '^': Emit(OP_BITW, t, lr, rr, BW_XOR); break;
            case TK_SHIFTL: Emit(OP_BITW, t, lr, rr, BW_SHL); break;
            case TK_SHIFTR: Emit(OP_BITW, t, lr, rr, BW_SHR); break;
            case TK_USHIFTR: Emit(OP_BITW, t, lr, rr, BW_USHR); break;
            case TK_IN: Emit(OP_IN, t, lr, rr); break;
            // The operands are swapped compared with OP_IN: the class, which is the right side,
            // comes first and the tested object second.
            case TK_INSTANCEOF: Emit(OP_INSTANCEOF, t, rr, lr); break;
            }
            e = Exp();
            e.k = E_REG;
            e.reg = t;
        }
    }

    // Computes a constant operation at compile time into a and returns true, or returns false so
    // that an instruction is emitted instead. Both arguments must be E_INT or E_FLOAT. Comparisons
    // are not folded, and neither are % and the bit operators once a float is involved.
    bool FoldConst(SQInteger op, Exp &a, Exp &b) {
        if (a.k == E_INT && b.k == E_INT) {
            SQInteger x = a.ival, y = b.ival;
            // Signed overflow is undefined in C++, so sums, differences, products and left shifts
            // are done on unsigned values, where they wrap around.
            uint64_t ux = (uint64_t)x, uy = (uint64_t)y;
            switch (op) {
            case '+': a.ival = (SQInteger)(ux + uy); return true;
            case '-': a.ival = (SQInteger)(ux - uy); return true;
            case '*': a.ival = (SQInteger)(ux * uy); return true;
            // Division by zero is left for run time. A divisor of -1 is left too, since the
            // smallest integer divided by -1 overflows. Otherwise the C++ rule applies and 7 / 2
            // folds to 3.
            case '/': if (y == 0 || y == -1) return false; a.ival = x / y; return true;
            case '%': if (y == 0 || y == -1) return false; a.ival = x % y; return true;
            case '&': a.ival = x & y; return true;
            case '|': a.ival = x | y; return true;
            case '^': a.ival = x ^ y; return true;
            // Masking keeps the count within 0 to 63, as a shift by 64 or more is undefined. A
            // count of 65 acts as 1, so 1 << 65 folds to 2.
            case TK_SHIFTL: a.ival = (SQInteger)(ux << (y & 63)); return true;
            case TK_SHIFTR: a.ival = x >> (y & 63); return true;
            case TK_USHIFTR: a.ival = (SQInteger)(ux >> (y & 63)); return true;
            }
            return false;
        }
        SQFloat x = a.k == E_INT ? (SQFloat)a.ival : a.fval;
        SQFloat y = b.k == E_INT ? (SQFloat)b.ival : b.fval;
        switch (op) {
        case '+': a.fval = x + y; break;
        case '-': a.fval = x - y; break;
        case '*': a.fval = x * y; break;
        case '/': a.fval = x / y; break;
        default: return false;
        }
        a.k = E_FLOAT;
        return true;
    }

    // Prefix operators recurse into this method and so apply from the inside out, and since
    // Prefixed handles the postfix parts first, -a.b negates the member. Number literals are
    // changed in place without code, so -5 stays an E_INT and can go on being folded.
    void Unary(Exp &e) {
        DepthGuard g(this);
        switch (_token) {
        case '-': {
            Lex();
            Unary(e);
            if (e.k == E_INT) { e.ival = (SQInteger)(0 - (uint64_t)e.ival); return; }
            if (e.k == E_FLOAT) { e.fval = -e.fval; return; }
            UnaryOp(e, OP_NEG);
            return;
        }
        case '!': Lex(); Unary(e); UnaryOp(e, OP_NOT); return;
        case '~': {
            Lex();
            Unary(e);
            if (e.k == E_INT) { e.ival = ~e.ival; return; }
            UnaryOp(e, OP_BNOT);
            return;
        }
        case TK_TYPEOF: Lex(); Unary(e); UnaryOp(e, OP_TYPEOF); return;
        case TK_RESUME: Lex(); Unary(e); UnaryOp(e, OP_RESUME); return;
        case TK_CLONE: Lex(); Unary(e); UnaryOp(e, OP_CLONE); return;
        case TK_PLUSPLUS:
        case TK_MINUSMINUS: {
            int delta = _token == TK_PLUSPLUS ? 1 : -1;
            Lex();
            Unary(e);
            IncDec(e, delta, false);
            return;
        }
        // The operand has to be a slot. Its Exp has not been loaded yet, so it still names object
        // and key, and no read of the slot is emitted. The removed slot's registers are reused for
        // the result: with the object in 4 and the key loaded into 5, both are freed and the
        // instruction becomes OP_DELETE 4, 4, 5.
        case TK_DELETE: {
            Lex();
            Unary(e);
            if (e.k == E_INDEX) {
                FreeExp(e);
                int t = AllocReg();
                Emit(OP_DELETE, t, e.reg, e.key);
                e = Exp(); e.k = E_REG; e.reg = t;
            } else if (e.k == E_INDEXK || e.k == E_THISK) {
                int obj = e.k == E_THISK ? 0 : e.reg;
                int kr = AllocReg();
                Emit(OP_LOAD, kr, e.key);
                FreeReg(kr);
                if (e.k == E_INDEXK) FreeReg(e.reg);
                int t = AllocReg();
                Emit(OP_DELETE, t, obj, kr);
                e = Exp(); e.k = E_REG; e.reg = t;
            } else {
                Error("can't delete an expression");
            }
            return;
        }
        default: Prefixed(e); return;
        }
    }
    void UnaryOp(Exp &e, int op) {
        int r = ToAnyReg(e);
        FreeExp(e);
        int t = AllocReg();
        Emit(op, t, r);
        e = Exp();
        e.k = E_REG;
        e.reg = t;
    }
    // For a local, the prefix form changes the register and leaves e as that local; the postfix
    // form also asks OP_INCL, with x = 1, to save the old value in t. For other targets the old
    // value goes to t and the new one to n, n is stored, and whichever the expression should yield
    // is moved down.
    void IncDec(Exp &e, int delta, bool postfix) {
        if (e.constname.find('.') != std::string::npos) _lex.Error("invalid constant [%s]", e.constname.c_str());
        switch (e.k) {
        case E_LOCAL: {
            if (postfix) {
                int t = AllocReg();
                Emit(OP_INCL, e.reg, t, delta, 1);
                e = Exp(); e.k = E_REG; e.reg = t;
            } else {
                Emit(OP_INCL, e.reg, 0, delta, 0);
            }
            return;
        }
        case E_OUTER:
        case E_INDEX:
        case E_INDEXK:
        case E_THISK: {
            int t = AllocReg();
            if (e.k == E_OUTER) Emit(OP_GETOUTER, t, e.key);
            else if (e.k == E_INDEX) Emit(OP_GET, t, e.reg, e.key);
            else if (e.k == E_INDEXK) Emit(OP_GETK, t, e.reg, e.key);
            else Emit(OP_GETK, t, 0, e.key, 1);
            int n = AllocReg();
            Emit(OP_ADDI, n, t, delta);
            if (e.k == E_OUTER) Emit(OP_SETOUTER, 0, e.key, n);
            else if (e.k == E_INDEX) Emit(OP_SET, e.reg, e.key, n);
            else if (e.k == E_INDEXK) Emit(OP_SETK, e.reg, e.key, n);
            else Emit(OP_SETK, 0, e.key, n, 1);
            // Frees from the top down and then moves. With object 4, key 5, t 6 and n 7, the
            // result register is 4 and i++ copies from 6, which is free already but not yet
            // overwritten.
            FreeReg(n);
            FreeReg(t);
            FreeExp(e);
            int r = AllocReg();
            Emit(OP_MOVE, r, postfix ? t : n);
            e = Exp(); e.k = E_REG; e.reg = r;
            return;
        }
        default: Error("can't '++' or '--' an expression");
        }
    }

    // Applies '.', '[', '(', '++' and '--' to a factor in a loop, so a.b(c)[d] builds up from left
    // to right. Each step loads what came before and leaves the new access unloaded in e.
    void Prefixed(Exp &e) {
        Factor(e);
        for (;;) {
            switch (_token) {
            case '.': {
                Lex();
                SQObjectPtr id;
                if (_token == TK_CONSTRUCTOR) {
                    id = SQObjectPtr(_ss->Str("constructor"));
                    Lex();
                } else {
                    id = ExpectId();
                }
                // An enum member is looked up while compiling and replaced by its value, so E.A
                // costs no table access at run time and an unknown member is a compile error.
                if (e.k == E_CONSTOBJ) {
                    std::string name = e.constname + "." + _stringval(id);
                    SQObjectPtr v;
                    if (sq_type(e.cobj) != OT_TABLE || !_table(e.cobj)->Get(id, v))
                        _lex.Error("invalid constant [%s]", name.c_str());
                    ConstToExp(v, e);
                    e.constname = name;
                    break;
                }
                bool isbase = e.isbase;
                int r = ToAnyReg(e);
                e = Exp();
                e.k = E_INDEXK;
                e.reg = r;
                e.key = Literal(id);
                // Passing the mark on to the member access is what lets Call see that base.f() is
                // being called and keep the current 'this'.
                e.isbase = isbase;
                break;
            }
            case '[': {
                // A bracket on a new line could be an index of the previous expression or the
                // start of the next entry, such as a [key] = value slot in a table, so it is
                // refused instead of guessed at.
                if (_lex._prevtoken == '\n') Error("cannot brake deref/or comma needed after [exp]=exp slot declaration");
                Lex();
                int r = ToAnyReg(e);
                bool objlocal = r < NLocalRegs();
                Exp k;
                Expression(k);
                int kr = ToAnyReg(k);
                Expect(']');
                e = Exp();
                e.k = E_INDEX;
                e.reg = r;
                e.key = kr;
                (void)objlocal;
                break;
            }
            case TK_MINUSMINUS:
            case TK_PLUSPLUS: {
                // After a line break, ++ or -- is taken as the prefix of the next statement and
                // not as the postfix of this one.
                if (IsEndOfStatement()) return;
                int delta = _token == TK_PLUSPLUS ? 1 : -1;
                Lex();
                IncDec(e, delta, true);
                break;
            }
            case '(': {
                Lex();
                Call(e);
                break;
            }
            default: return;
            }
        }
    }

    // Lays out a call in consecutive registers: function in f, 'this' in f + 1, arguments from f +
    // 2 on. nargs starts at 1 because 'this' is counted. With f = 4 and two arguments nargs is 3,
    // registers 7, 6, 5 and 4 are freed in that order, and the result takes 4 again.
    void Call(Exp &e) {
        int f;
        if (e.k == E_INDEX || e.k == E_INDEXK) {
            bool isbase = e.isbase;
            FreeExp(e);
            f = AllocReg();
            AllocReg();
            if (e.k == E_INDEX) Emit(OP_PREPCALL, f, e.reg, e.key);
            else Emit(OP_PREPCALLK, f, e.reg, e.key);
            // The prepared call has filled f + 1 for the object the method was found in; for base
            // it is overwritten with the caller's own 'this', so the inherited method works on the
            // same instance.
            if (isbase) Emit(OP_MOVE, f + 1, 0);
        } else if (e.k == E_THISK) {
            f = AllocReg();
            AllocReg();
            Emit(OP_PREPCALLK, f, 0, e.key, 1);
        } else {
            ToNextReg(e);
            f = e.reg;
            int t = AllocReg();
            // A call through a local, an outer value or any other plain value has no object, so
            // the current 'this' is handed on.
            Emit(OP_MOVE, t, 0);
        }
        int nargs = 1;
        while (_token != ')') {
            Exp a;
            Expression(a);
            ToNextReg(a);
            nargs++;
            if (_token == ',') {
                Lex();
                if (_token == ')') Error("expression expected, found ')'");
            } else if (_token != ')') {
                Error("expected ')' or ','");
            }
        }
        Lex();
        // table constructor as the last argument: foo(a) { ... } is not part of the language
        for (int i = nargs - 1; i >= 0; i--) FreeReg(f + 1 + i);
        FreeReg(f);
        int r = AllocReg();
        Emit(OP_CALL, r, f, nargs);
        e = Exp();
        e.k = E_REG;
        e.reg = r;
    }

    // Scalars become the same kinds a literal would give, so a constant takes part in folding and
    // in the small integer forms. Anything else, such as an enum table, is kept as an object for
    // the member lookup in Prefixed.
    void ConstToExp(const SQObjectPtr &v, Exp &e) {
        e = Exp();
        switch (sq_type(v)) {
        case OT_INTEGER: e.k = E_INT; e.ival = _integer(v); break;
        case OT_FLOAT: e.k = E_FLOAT; e.fval = _float(v); break;
        case OT_BOOL: e.k = _integer(v) ? E_TRUE : E_FALSE; break;
        case OT_NULL: e.k = E_NULL; break;
        case OT_STRING: e.k = E_K; e.key = Literal(v); break;
        default: e.k = E_CONSTOBJ; e.cobj = v; break;
        }
    }

    void Factor(Exp &e) {
        DepthGuard g(this);
        e = Exp();
        switch (_token) {
        case TK_STRING_LITERAL:
            e.k = E_K;
            e.key = Literal(_lex._svalue);
            Lex();
            return;
        case TK_BASE:
            Lex();
            e.k = E_REG;
            e.reg = AllocReg();
            Emit(OP_GETBASE, e.reg);
            e.isbase = true;
            return;
        // Resolves a name in the order local, outer value, constant, slot of 'this'. The token is
        // copied before Lex() replaces it, and Lex() has to run before the enum check, which looks
        // at what follows the name. A local therefore hides a constant of the same name.
        case TK_IDENTIFIER: {
            SQObjectPtr id = _lex._svalue;
            Lex();
            int l = FindLocal(_fs, _string(id));
            if (l >= 0) {
                e.k = E_LOCAL;
                e.reg = _fs->locals[l].reg;
                return;
            }
            int o = FindOuter(_fs, _string(id));
            if (o >= 0) {
                e.k = E_OUTER;
                e.key = o;
                return;
            }
            SQObjectPtr cv;
            if (sq_type(_ss->_consts) == OT_TABLE && _table(_ss->_consts)->Get(id, cv)) {
                // an enumeration is no value of its own: only its members are
                if (sq_type(cv) == OT_TABLE && _token != '.') Error("expected '.'");
                ConstToExp(cv, e);
                e.constname = _stringval(id);
                return;
            }
            e.k = E_THISK;
            e.key = Literal(id);
            return;
        }
        case TK_DOUBLE_COLON: {
            Lex();
            int r = AllocReg();
            Emit(OP_LOADROOT, r);
            SQObjectPtr id = ExpectId();
            e.k = E_INDEXK;
            e.reg = r;
            e.key = Literal(id);
            return;
        }
        case TK_NULL: e.k = E_NULL; Lex(); return;
        case TK_INTEGER: e.k = E_INT; e.ival = _lex._nvalue; Lex(); return;
        case TK_FLOAT: e.k = E_FLOAT; e.fval = _lex._fvalue; Lex(); return;
        case TK_TRUE: e.k = E_TRUE; Lex(); return;
        case TK_FALSE: e.k = E_FALSE; Lex(); return;
        case TK___LINE__: e.k = E_INT; e.ival = _lex._currentline; Lex(); return;
        case TK___FILE__: e.k = E_K; e.key = Literal(_sourcename); Lex(); return;
        case TK_THIS: e.k = E_LOCAL; e.reg = 0; Lex(); return;
        case '[': {
            Lex();
            int r = AllocReg();
            // The element count is unknown until the closing bracket, so it is written into the
            // instruction afterwards; [1, 2, 3] ends up with b = 3. The table literal below does
            // the same with its slot count.
            int hint = Emit(OP_NEWARRAY, r, 0);
            int n = 0;
            while (_token != ']') {
                Exp v;
                Expression(v);
                int vr = ToAnyReg(v);
                Emit(OP_APPENDARRAY, r, vr);
                FreeExp(v);
                n++;
                if (_token == ',') Lex();
            }
            Ins(hint).b = n;
            Lex();
            e.k = E_REG;
            e.reg = r;
            return;
        }
        case '{': {
            Lex();
            int r = AllocReg();
            int hint = Emit(OP_NEWTABLE, r, 0);
            int n = TableBody(r, '}', false);
            Ins(hint).b = n;
            e.k = E_REG;
            e.reg = r;
            return;
        }
        case TK_FUNCTION: {
            Lex();
            e.k = E_REG;
            e.reg = FunctionExp(SQObjectPtr(), false);
            return;
        }
        case '@': {
            Lex();
            e.k = E_REG;
            e.reg = FunctionExp(SQObjectPtr(), true);
            return;
        }
        case TK_CLASS: {
            Lex();
            e.k = E_REG;
            e.reg = ClassExp();
            return;
        }
        case '(': {
            Lex();
            CommaExpr(e);
            Expect(')');
            // a parenthesised comparison is still a value
            return;
        }
        case '-': case '!': case '~': case TK_TYPEOF: case TK_RESUME: case TK_CLONE: case TK_PLUSPLUS:
        case TK_MINUSMINUS: case TK_DELETE:
            Unary(e);
            return;
        case TK_RAWCALL: Error("rawcall is not supported");
        default: Error("expression expected");
        }
    }

    // Parses slots until 'close'; object in register r. Returns the slot count.
    int TableBody(int r, SQInteger close, bool isclass) {
        int n = 0;
        while (_token != close) {
            bool hasattrs = false;
            bool isstatic = false;
            int kr = -1;
            if (isclass) {
                if (_token == TK_ATTR_OPEN) {
                    // attributes are evaluated after key and value; remember and emit after
                    hasattrs = true;
                }
            }
            int attrreg = -1;
            std::vector<SQInstruction> dummy;
            if (hasattrs) {
                // evaluate attributes first into a temp, moved later
                Lex();
                attrreg = AllocReg();
                Emit(OP_NEWTABLE, attrreg, 0);
                TableBody(attrreg, TK_ATTR_CLOSE, false);
            }
            if (isclass && _token == TK_STATIC) {
                isstatic = true;
                Lex();
            }
            kr = AllocReg();
            int vr = AllocReg();
            switch (_token) {
            case TK_FUNCTION:
            case TK_CONSTRUCTOR: {
                bool isctor = _token == TK_CONSTRUCTOR;
                Lex();
                SQObjectPtr id = isctor ? SQObjectPtr(_ss->Str("constructor")) : ExpectId();
                Emit(OP_LOAD, kr, Literal(id));
                int fr = FunctionExp(id, false);
                Emit(OP_MOVE, vr, fr);
                FreeReg(fr);
                break;
            }
            case '[': {
                Lex();
                Exp k;
                Expression(k);
                ToReg(k, kr);
                Expect(']');
                Expect('=');
                Exp v;
                Expression(v);
                ToReg(v, vr);
                break;
            }
            case TK_STRING_LITERAL:
                if (!isclass) {  // JSON style "key" : value
                    Emit(OP_LOAD, kr, Literal(_lex._svalue));
                    Lex();
                    Expect(':');
                    Exp v;
                    Expression(v);
                    ToReg(v, vr);
                    break;
                }
                Error("expected 'IDENTIFIER'");
            default: {
                SQObjectPtr id = ExpectId();
                Emit(OP_LOAD, kr, Literal(id));
                Expect('=');
                Exp v;
                Expression(v);
                ToReg(v, vr);
                break;
            }
            }
            if (isclass) {
                int ar = -1;
                if (attrreg >= 0) {
                    // OP_NEWSLOTA is given just the key register, so the value has to lie at kr +
                    // 1 and the attributes at kr + 2. The attribute table was built below the key,
                    // hence this copy: with it in 4, key 5 and value 6, it is copied to 7.
                    ar = AllocReg();
                    Emit(OP_MOVE, ar, attrreg);
                }
                // The flags are bits, 1 for static and 2 for attributes, so a static member with
                // attributes passes 3.
                Emit(OP_NEWSLOTA, r, kr, 0, (isstatic ? 1 : 0) | (attrreg >= 0 ? 2 : 0));
                if (ar >= 0) FreeReg(ar);
            } else {
                Emit(OP_NEWSLOT, r, kr, vr);
            }
            FreeReg(vr);
            FreeReg(kr);
            if (attrreg >= 0) FreeReg(attrreg);
            n++;
            if (_token == ',' || (isclass && _token == ';')) Lex();
        }
        Lex();
        return n;
    }

    // Expects the token after 'class' or after the class name, and returns a temporary holding the
    // class. A base or attribute operand of -1 means there is none. Both are freed before the
    // result is allocated, so the class may take over the base's register. The members are added
    // one at a time afterwards, with r held.
    int ClassExp() {
        int base = -1, attrs = -1;
        if (_token == TK_EXTENDS) {
            Lex();
            Exp b;
            Expression(b);
            base = ToAnyReg(b);
            if (b.k != E_REG) { ToNextReg(b); base = b.reg; }
        }
        if (_token == TK_ATTR_OPEN) {
            Lex();
            attrs = AllocReg();
            Emit(OP_NEWTABLE, attrs, 0);
            TableBody(attrs, TK_ATTR_CLOSE, false);
        }
        Expect('{');
        if (attrs >= 0) FreeReg(attrs);
        if (base >= 0) FreeReg(base);
        int r = AllocReg();
        Emit(OP_NEWCLASS, r, base, attrs);
        TableBody(r, '}', true);
        return r;
    }

    // Compiles a function literal (after 'function' / '@' / member name). Returns the temp register.
    int FunctionExp(const SQObjectPtr &name, bool lambda) {
        Expect('(');
        FuncState fs;
        InitFunc(fs, _fs);
        fs.proto->_name = name;
        FuncState *parent = _fs;
        _fs = &fs;
        DeclareLocal(_ss->Str("this"));
        fs.proto->_parameters.push_back(_ss->Str("this"));
        int ndefaults = 0;
        int firstdefault = -1;
        while (_token != ')') {
            if (_token == TK_VARPARAMS) {
                if (ndefaults > 0) Error("function with default parameters cannot have variable number of parameters");
                DeclareLocal(_ss->Str("vargv"));
                fs.proto->_varparams = true;
                Lex();
                if (_token != ')') Error("expected ')'");
                break;
            }
            SQObjectPtr pname = ExpectId();
            DeclareLocal(pname);
            fs.proto->_parameters.push_back(pname);
            if (_token == '=') {
                Lex();
                // default values are evaluated in the enclosing function, at closure creation
                _fs = parent;
                Exp d;
                Expression(d);
                ToNextReg(d);
                int r = d.reg;
                if (firstdefault < 0) firstdefault = r;
                _fs = &fs;
                ndefaults++;
            } else if (ndefaults > 0) {
                Error("expected '='");
            }
            if (_token == ',') Lex();
            else if (_token != ')') Error("expected ')' or ','");
        }
        Lex();
        fs.proto->_nparameters = (SQInteger)fs.proto->_parameters.size();
        fs.proto->_ndefaultparams = ndefaults;
        int savedepth = _depth;
        if (lambda) {
            Exp body;
            Expression(body);
            int r = ToAnyReg(body);
            // A lambda returns its single expression. The x operand of 1 says that register a
            // holds a value; a bare return passes 0.
            Emit(OP_RETURN, r, 0, 0, 1);
        } else {
            Statement(false);
        }
        _depth = savedepth;
        FinishFunc(fs);
        _fs = parent;
        // Read after the parameters were parsed, because a function used as a default value is
        // added to the parent's list first and would shift the number.
        int idx = (int)parent->proto->_functions.size();
        parent->proto->_functions.push_back(fs.protoobj);
        // Frees from the highest register down: defaults in 4 and 5 are freed as 5, then 4, and
        // the closure then takes 4.
        for (int i = 0; i < ndefaults; i++) FreeReg(firstdefault + ndefaults - 1 - i);
        int r = AllocReg();
        Emit(OP_CLOSURE, r, idx, firstdefault);
        return r;
    }

    // ------------------------------------------------------------ statements
    void Statement(bool closeframe = true) {
        DepthGuard g(this);
        switch (_token) {
        case ';': Lex(); break;
        case TK_IF: IfStatement(); break;
        case TK_WHILE: WhileStatement(); break;
        case TK_DO: DoWhileStatement(); break;
        case TK_FOR: ForStatement(); break;
        case TK_FOREACH: ForEachStatement(); break;
        case TK_SWITCH: SwitchStatement(); break;
        case TK_LOCAL: LocalDeclStatement(); break;
        case TK_RETURN:
        case TK_YIELD: {
            bool isyield = _token == TK_YIELD;
            Lex();
            if (isyield) _fs->proto->_bgenerator = true;
            if (!IsEndOfStatement()) {
                Exp e;
                int start = CodeSize();
                CommaExpr(e);
                int r = ToAnyReg(e);
                int ret = Emit(isyield ? OP_YIELD : OP_RETURN, r, 0, 0, 1);
                // Inside a try block the frame must stay to catch an error from the called
                // function, so calls there are not turned into tail calls.
                if (!isyield && _fs->ntraps == 0) MarkTailCalls(start, ret);
                FreeExp(e);
            } else {
                Emit(isyield ? OP_YIELD : OP_RETURN, 0, 0, 0, 0);
            }
            break;
        }
        case TK_BREAK: {
            if (_fs->loops.empty()) Error("'break' has to be in a loop block");
            LoopInfo &li = _fs->loops.back();
            // Leaving the loop skips the normal end of any try blocks opened inside it, so their
            // traps are removed here. ntraps itself stays unchanged, since the code after the
            // break is still inside those blocks.
            if (_fs->ntraps > li.ntraps) Emit(OP_POPTRAP, 0, _fs->ntraps - li.ntraps);
            // Emitted whether or not a local is marked as captured, because a closure further down
            // in the loop body may set the mark after this jump has been written.
            if ((int)_fs->locals.size() > li.nlocals) Emit(OP_CLOSE, _fs->locals[li.nlocals].reg);
            li.breaks.push_back(EmitJump(OP_JMP));
            Lex();
            break;
        }
        case TK_CONTINUE: {
            // A switch has its own entry for break, but continue belongs to the nearest real loop,
            // so switch entries are passed over. The unwinding below then also covers the locals
            // of the switch.
            int i = (int)_fs->loops.size() - 1;
            while (i >= 0 && _fs->loops[i].isswitch) i--;
            if (i < 0) Error("'continue' has to be in a loop block");
            LoopInfo &li = _fs->loops[i];
            if (_fs->ntraps > li.ntraps) Emit(OP_POPTRAP, 0, _fs->ntraps - li.ntraps);
            if ((int)_fs->locals.size() > li.nlocals) Emit(OP_CLOSE, _fs->locals[li.nlocals].reg);
            li.continues.push_back(EmitJump(OP_JMP));
            Lex();
            break;
        }
        case TK_FUNCTION: FunctionStatement(); break;
        case TK_CLASS: ClassStatement(); break;
        case TK_ENUM: EnumStatement(); break;
        case '{': {
            Lex();
            size_t nl = _fs->locals.size();
            while (_token != '}') {
                Statement();
                if (_lex._prevtoken != '}' && _lex._prevtoken != ';') OptionalSemicolon();
            }
            Lex();
            (void)closeframe;
            PopLocals(nl);
            break;
        }
        case TK_TRY: TryCatchStatement(); break;
        case TK_THROW: {
            Lex();
            Exp e;
            CommaExpr(e);
            int r = ToAnyReg(e);
            Emit(OP_THROW, r);
            FreeExp(e);
            break;
        }
        case TK_CONST: ConstStatement(); break;
        default: {
            Exp e;
            CommaExpr(e);
            // a bare lookup still runs: it may fail or invoke metamethods
            if (e.k == E_INDEX || e.k == E_INDEXK || e.k == E_THISK || e.k == E_CMP) ToNextReg(e);
            DropPostfixValue(e);
            FreeExp(e);
            break;
        }
        }
        if (_fs->freereg != NLocalRegs()) Error("internal compiler error (stack)");
    }
    // A call whose result goes straight to the return at 'ret' (directly, or
    // through moves of that value and jumps that land on the return: the last
    // branch of ?:, the last operand of && and ||) is a tail call, so such
    // recursion runs in constant depth. Only temporaries may carry the value:
    // a store into a local (which a closure may share) must still happen.
    void MarkTailCalls(int start, int ret) {
        int r = Ins(ret).a;
        int locals = NLocalRegs();
        auto reachesReturn = [&](int pc, int reg) {
            // The step limit bounds the work for long chains of moves and jumps. Running out of
            // steps before the return just leaves the call as it is.
            for (int guard = 0; guard < 64 && pc < ret; guard++) {
                const SQInstruction &n = Ins(pc);
                if (n.op == OP_JMP && n.b >= 0) pc = pc + 1 + n.b;
                else if (n.op == OP_LINE) pc++;
                else if (n.op == OP_MOVE && n.b == reg && n.a >= locals) { reg = n.a; pc++; }
                else return false;
            }
            return pc == ret && reg == r;
        };
        for (int pc = start; pc < ret; pc++) {
            SQInstruction &c = Ins(pc);
            if (c.op == OP_CALL && c.a >= locals && reachesReturn(pc + 1, c.a)) c.op = OP_TAILCALL;
        }
    }
    // A statement-level i++ or i-- has no reader for the old value it saves.
    void DropPostfixValue(const Exp &e) {
        if (e.k != E_REG || CodeSize() == 0) return;
        SQInstruction &in = Ins(CodeSize() - 1);
        if (in.op == OP_INCL && in.x == 1 && in.b == e.reg) {
            in.x = 0;
            in.b = 0;
        }
    }
    // Each value but the last is dropped, and only the last one is left in e. The code emitted for
    // the dropped ones still runs.
    void CommaExpr(Exp &e) {
        Expression(e);
        while (_token == ',') {
            Lex();
            FreeExp(e);
            Expression(e);
        }
    }
    // Evaluates a condition and returns a jump (to patch with PatchCond) taken when false.
    int Condition() {
        Exp e;
        CommaExpr(e);
        return JumpIfFalse(e);
    }
    void BlockStatement() {
        size_t nl = _fs->locals.size();
        Statement();
        if (_lex._prevtoken != '}' && _lex._prevtoken != ';') OptionalSemicolon();
        PopLocals(nl);
    }
    // Without an else the condition jumps to the end. With one, a jump over the else part is
    // emitted first and the condition is patched behind it, so the first branch cannot run on into
    // the second.
    void IfStatement() {
        Lex();
        Expect('(');
        int jf = Condition();
        Expect(')');
        {
            size_t nl = _fs->locals.size();
            Statement();
            // A statement directly before else or a closing brace needs no separator, so "if (a)
            // b() else c()" is accepted on one line.
            if (_token != '}' && _token != TK_ELSE && _lex._prevtoken != '}' && _lex._prevtoken != ';')
                OptionalSemicolon();
            PopLocals(nl);
        }
        if (_token == TK_ELSE) {
            int jend = EmitJump(OP_JMP);
            PatchCond(jf, CodeSize());
            Lex();
            BlockStatement();
            PatchHere(jend);
        } else {
            PatchCond(jf, CodeSize());
        }
    }
    // Records how many locals and traps exist on entry, which is what break and continue compare
    // with to know how much to unwind. It must be called before the body and after any hidden
    // locals of the loop are declared.
    void BeginLoop(bool isswitch = false) {
        LoopInfo li;
        li.nlocals = (int)_fs->locals.size();
        li.ntraps = _fs->ntraps;
        li.isswitch = isswitch;
        _fs->loops.push_back(li);
    }
    // Patches the collected jumps, which is possible only now that both targets are known. It has
    // to come after the last instruction of the loop, so that the break target lies behind the
    // backward jump.
    void EndLoop(int continuetarget, int breaktarget) {
        LoopInfo li = _fs->loops.back();
        _fs->loops.pop_back();
        for (int j : li.breaks) PatchTo(j, breaktarget);
        if (li.isswitch) {
            // continue inside a switch belongs to the enclosing loop
            if (!li.continues.empty()) {
                int i = (int)_fs->loops.size() - 1;
                while (i >= 0 && _fs->loops[i].isswitch) i--;
                for (int j : li.continues) _fs->loops[i].continues.push_back(j);
            }
        } else {
            for (int j : li.continues) PatchTo(j, continuetarget);
        }
    }
    // The condition is compiled again on no path: the jump at the end returns to it, and continue
    // goes there too. BeginLoop comes after the condition, so a break is accepted in the body
    // alone.
    void WhileStatement() {
        Lex();
        int start = CodeSize();
        Expect('(');
        int jf = Condition();
        Expect(')');
        BeginLoop();
        BlockStatement();
        int j = EmitJump(OP_JMP);
        PatchTo(j, start);
        PatchCond(jf, CodeSize());
        EndLoop(start, CodeSize());
    }
    void DoWhileStatement() {
        Lex();
        int start = CodeSize();
        BeginLoop();
        BlockStatement();
        Expect(TK_WHILE);
        // Unlike in a while loop, continue goes forward to the condition, which lies behind the
        // body and is not known until here.
        int condpos = CodeSize();
        Expect('(');
        int jf = Condition();
        Expect(')');
        int j = EmitJump(OP_JMP);
        PatchTo(j, start);
        PatchCond(jf, CodeSize());
        EndLoop(condpos, CodeSize());
    }
    void ForStatement() {
        Lex();
        size_t nl = _fs->locals.size();
        Expect('(');
        if (_token == TK_LOCAL) LocalDeclStatement();
        else if (_token != ';') {
            Exp e;
            CommaExpr(e);
            DropPostfixValue(e);
            FreeExp(e);
        }
        Expect(';');
        int start = CodeSize();
        // PatchCond numbers can be negative for compare jumps, so -1 could not mark a missing
        // condition; the smallest int can, as no instruction index comes near it.
        int jf = INT32_MIN;
        if (_token != ';') jf = Condition();
        Expect(';');
        // the increment is compiled now but placed after the body
        int incstart = CodeSize();
        if (_token != ')') {
            Exp e;
            CommaExpr(e);
            DropPostfixValue(e);
            FreeExp(e);
        }
        Expect(')');
        // The increment is cut out of the code and appended behind the body, giving condition,
        // body, increment, jump back. Its jumps are relative and its literal and function indexes
        // belong to the function, so the copy works unchanged at the new place. Line entries that
        // pointed into the removed part are dropped along with it.
        std::vector<SQInstruction> inc(_fs->proto->_instructions.begin() + incstart, _fs->proto->_instructions.end());
        std::vector<SQLineInfo> savedlines;
        _fs->proto->_instructions.resize(incstart);
        while (!_fs->proto->_lineinfos.empty() && _fs->proto->_lineinfos.back().op >= incstart) {
            savedlines.push_back(_fs->proto->_lineinfos.back());
            _fs->proto->_lineinfos.pop_back();
        }
        // Makes the body's first instruction record a fresh line entry, since the last one
        // recorded may just have been dropped.
        _fs->lastline = -1;
        BeginLoop();
        BlockStatement();
        int contpos = CodeSize();
        for (auto &i : inc) _fs->proto->_instructions.push_back(i);
        int j = EmitJump(OP_JMP);
        PatchTo(j, start);
        if (jf != INT32_MIN) PatchCond(jf, CodeSize());
        EndLoop(contpos, CodeSize());
        PopLocals(nl);
    }
    void ForEachStatement() {
        Lex();
        Expect('(');
        SQObjectPtr keyname, valname = ExpectId();
        if (_token == ',') {
            keyname = valname;
            Lex();
            valname = ExpectId();
        }
        Expect(TK_IN);
        size_t nl = _fs->locals.size();
        Exp c;
        Expression(c);
        Expect(')');
        ToNextReg(c);
        int cr = c.reg;
        // Container, iterator, key and value have to occupy four consecutive registers, because
        // OP_FOREACH is given the first one alone. The container was evaluated before the loop
        // names are declared, so foreach (x in x) iterates over the outer x. The names with '@'
        // cannot clash with a script's variables, as '@' starts a lambda.
        BindLocal(_ss->Str("@CONTAINER@"), cr);
        int ir = DeclareLocal(_ss->Str("@ITERATOR@"));
        Emit(OP_LOADNULLS, ir, 1);
        int kr = DeclareLocal(sq_type(keyname) == OT_NULL ? SQObjectPtr(_ss->Str("@INDEX@")) : keyname);
        int vr = DeclareLocal(valname);
        Emit(OP_LOADNULLS, kr, 2);
        int start = Emit(OP_FOREACH, cr, 0);
        BeginLoop();
        BlockStatement();
        int j = EmitJump(OP_JMP);
        PatchTo(j, start);
        // OP_FOREACH is both the head of the loop and its exit: the backward jump returns to it,
        // and its own offset leads past the end when the iteration is over.
        PatchTo(start, CodeSize());
        EndLoop(start, CodeSize());
        (void)vr;
        PopLocals(nl);
    }
    // Keeps the value in a hidden local and tests the cases in order. Each failed test jumps to
    // the next one, and each body ends with a jump over the following test into the next body,
    // which gives fall through. A default has to come last: after its body only the closing brace
    // is accepted.
    void SwitchStatement() {
        Lex();
        Expect('(');
        Exp e;
        CommaExpr(e);
        Expect(')');
        Expect('{');
        ToNextReg(e);
        int sr = e.reg;
        BindLocal(_ss->Str("@SWITCH@"), sr);
        size_t nl = _fs->locals.size();
        BeginLoop(true);
        int jnext = -1;       // jump to the next case test
        int jfallthru = -1;   // jump from the end of a body into the next body
        while (_token == TK_CASE) {
            Lex();
            if (jnext >= 0) PatchHere(jnext);
            Exp v;
            Expression(v);
            Expect(':');
            int vr = ToAnyReg(v);
            FreeExp(v);
            int t = AllocReg();
            Emit(OP_EQ, t, sr, vr);
            FreeReg(t);
            // t has been freed already but still holds the result of the comparison, as nothing is
            // emitted between the two instructions.
            jnext = EmitJump(OP_JZ, t);
            if (jfallthru >= 0) PatchHere(jfallthru);
            size_t bl = _fs->locals.size();
            while (_token != TK_CASE && _token != TK_DEFAULT && _token != '}') {
                Statement();
                if (_lex._prevtoken != '}' && _lex._prevtoken != ';') OptionalSemicolon();
            }
            PopLocals(bl);
            jfallthru = EmitJump(OP_JMP);
        }
        if (jnext >= 0) PatchHere(jnext);
        if (jfallthru >= 0) PatchHere(jfallthru);
        if (_token == TK_DEFAULT) {
            Lex();
            Expect(':');
            size_t bl = _fs->locals.size();
            while (_token != '}' && _token != TK_CASE && _token != TK_DEFAULT) {
                Statement();
                if (_lex._prevtoken != '}' && _lex._prevtoken != ';') OptionalSemicolon();
            }
            PopLocals(bl);
        }
        Expect('}');
        // A switch has no place to continue to, so -1 is passed; EndLoop does not use that
        // argument for a switch.
        EndLoop(-1, CodeSize());
        // nl was taken after the hidden local was bound, so one less removes that local as well.
        PopLocals(nl - 1);
    }
    void LocalDeclStatement() {
        Lex();
        if (_token == TK_FUNCTION) {
            Lex();
            SQObjectPtr name = ExpectId();
            // declare first so the function can call itself through the local
            int r = DeclareLocal(name);
            // The register may still hold an old temporary, and the closure captures the local
            // before the function is stored in it, so it is cleared first.
            Emit(OP_LOADNULLS, r, 1);
            int fr = FunctionExp(name, false);
            Emit(OP_MOVE, r, fr);
            FreeReg(fr);
            return;
        }
        do {
            SQObjectPtr name = ExpectId();
            if (_token == '=') {
                Lex();
                Exp e;
                Expression(e);
                // The value is computed before the name is bound, so in local x = x + 1 the right
                // side still means the outer x. It already lies in the register the local will
                // have.
                ToNextReg(e);
                BindLocal(name, e.reg);
            } else {
                int r = DeclareLocal(name);
                Emit(OP_LOADNULLS, r, 1);
            }
            if (_token != ',') break;
            Lex();
        } while (true);
    }
    // Resolves in the same order as an identifier in Factor, so the target of a function or class
    // statement means the same thing as the name in an expression.
    Exp ResolveName(const SQObjectPtr &id) {
        Exp o;
        int l = FindLocal(_fs, _string(id));
        if (l >= 0) { o.k = E_LOCAL; o.reg = _fs->locals[l].reg; return o; }
        int ou = FindOuter(_fs, _string(id));
        if (ou >= 0) { o.k = E_OUTER; o.key = ou; return o; }
        SQObjectPtr cv;
        if (sq_type(_ss->_consts) == OT_TABLE && _table(_ss->_consts)->Get(id, cv)) {
            ConstToExp(cv, o);
            return o;
        }
        o.k = E_THISK;
        o.key = Literal(id);
        return o;
    }
    // A plain name creates a slot in 'this', which is register 0. For function a::b::c the names
    // before the last are followed as lookups, a and then a.b, and c becomes a new slot in what
    // they lead to. The object's register stays held while the function is compiled.
    void FunctionStatement() {
        Lex();
        std::vector<SQObjectPtr> ids;
        ids.push_back(ExpectId());
        while (_token == TK_DOUBLE_COLON) {
            Lex();
            // a class's constructor may be defined outside its body too
            if (_token == TK_CONSTRUCTOR) {
                ids.push_back(SQObjectPtr(_ss->Str("constructor")));
                Lex();
            } else {
                ids.push_back(ExpectId());
            }
        }
        SQObjectPtr id = ids.back();
        Exp o;
        int objreg = 0;
        if (ids.size() > 1) {
            o = ResolveName(ids[0]);
            for (size_t i = 1; i + 1 < ids.size(); i++) {
                int r = ToAnyReg(o);
                Exp n;
                n.k = E_INDEXK;
                n.reg = r;
                n.key = Literal(ids[i]);
                o = n;
            }
            objreg = ToAnyReg(o);
        }
        int kr = AllocReg();
        Emit(OP_LOAD, kr, Literal(id));
        int fr = FunctionExp(id, false);
        Emit(OP_NEWSLOT, objreg, kr, fr);
        FreeReg(fr);
        FreeReg(kr);
        if (ids.size() > 1) FreeExp(o);
    }
    void ClassStatement() {
        Lex();
        // class a.b.C -> a.b.C <- class; class C -> this.C <- class
        Exp target;
        if (_token == TK_DOUBLE_COLON) {
            // class ::C -> root.C <- class
            Lex();
            int r = AllocReg();
            Emit(OP_LOADROOT, r);
            target.k = E_INDEXK;
            target.reg = r;
            target.key = Literal(ExpectId());
        } else {
            target = ResolveName(ExpectId());
        }
        for (;;) {
            if (_token == '.') {
                Lex();
                SQObjectPtr sub = ExpectId();
                int r = ToAnyReg(target);
                Exp n; n.k = E_INDEXK; n.reg = r; n.key = Literal(sub);
                target = n;
            } else if (_token == '[') {
                Lex();
                int r = ToAnyReg(target);
                Exp k;
                Expression(k);
                int kr = ToAnyReg(k);
                Expect(']');
                Exp n; n.k = E_INDEX; n.reg = r; n.key = kr;
                target = n;
            } else {
                break;
            }
        }
        if (target.k == E_LOCAL || target.k == E_OUTER) {
            // class declared through a local name: plain assignment
            Exp v; v.k = E_REG; v.reg = ClassExp();
            Assign(target, v, '=');
            FreeExp(target);
            return;
        }
        Exp v; v.k = E_REG; v.reg = ClassExp();
        // The target's object and key were parsed before the class body and keep their registers
        // below it, so Assign finds them intact and the class on top.
        Assign(target, v, TK_NEWSLOT);
        FreeExp(target);
    }
    // The texts scripts see for a constant or enum value that is no scalar,
    // and for a negated one that is no number.
    static constexpr const char *kScalarExpected = "scalar expected : integer,float or string";
    static constexpr const char *kNumberExpected = "scalar expected : integer,float";

    // Evaluates a constant while compiling and emits no code. Literals leave through the common
    // Lex() at the end, while a name has consumed its tokens itself and returns directly. A name
    // may lead through enum members but must end at something other than a table.
    SQObjectPtr ConstValue() {
        SQObjectPtr v;
        bool neg = false;
        if (_token == '-') { neg = true; Lex(); }
        switch (_token) {
        case TK_INTEGER: v = SQObjectPtr(neg ? (SQInteger)(0 - (uint64_t)_lex._nvalue) : _lex._nvalue); break;
        case TK_FLOAT: v = SQObjectPtr(neg ? -_lex._fvalue : _lex._fvalue); break;
        case TK_STRING_LITERAL: if (neg) Error(kNumberExpected); v = _lex._svalue; break;
        case TK_TRUE: case TK_FALSE:
            if (neg) Error(kNumberExpected);
            v = SQObjectPtr(_token == TK_TRUE);
            break;
        case TK_IDENTIFIER: {
            // another constant (or enum member)
            SQObjectPtr cv;
            if (neg) Error(kNumberExpected);
            if (sq_type(_ss->_consts) != OT_TABLE || !_table(_ss->_consts)->Get(_lex._svalue, cv))
                Error(kScalarExpected);
            Lex();
            while (_token == '.' && sq_type(cv) == OT_TABLE) {
                Lex();
                SQObjectPtr k = _lex._svalue;
                Expect(TK_IDENTIFIER);
                SQObjectPtr nv;
                if (!_table(cv)->Get(k, nv)) Error("invalid enum");
                cv = nv;
            }
            if (sq_type(cv) == OT_TABLE) Error(kScalarExpected);
            return cv;
        }
        default: Error(neg ? kNumberExpected : kScalarExpected);
        }
        Lex();
        return v;
    }
    // The constant is stored in the shared state as soon as it is parsed. Text after it sees the
    // value even if the branch around the statement is never executed, and text before it does
    // not.
    void ConstStatement() {
        Lex();
        SQObjectPtr id = ExpectId();
        Expect('=');
        SQObjectPtr v = ConstValue();
        OptionalSemicolon();
        if (sq_type(_ss->_consts) == OT_TABLE) _table(_ss->_consts)->NewSlot(id, v);
    }
    void EnumStatement() {
        Lex();
        SQObjectPtr id = ExpectId();
        Expect('{');
        SQObjectPtr tbl = SQTable::Create(_ss, 0);
        SQInteger next = 0;
        while (_token != '}') {
            SQObjectPtr key = ExpectId();
            SQObjectPtr val;
            if (_token == '=') {
                Lex();
                val = ConstValue();
            } else {
                // The counter moves on for members without a value of their own and ignores
                // explicit ones, so enum E { A, B = 7, C } gives A = 0, B = 7 and C = 1.
                val = SQObjectPtr(next++);
            }
            _table(tbl)->NewSlot(key, val);
            if (_token == ',') Lex();
        }
        Lex();
        if (sq_type(_ss->_consts) == OT_TABLE) _table(_ss->_consts)->NewSlot(id, tbl);
    }
    // OP_PUSHTRAP names the register that receives the error and, once patched, where the catch
    // code starts. When the try block ends normally the trap is removed and a jump skips the catch
    // part. The catch body is compiled with the trap no longer counted, so a break in it does not
    // remove it a second time.
    void TryCatchStatement() {
        Lex();
        int trapreg = _fs->freereg;
        int trap = Emit(OP_PUSHTRAP, trapreg, 0);
        _fs->ntraps++;
        for (auto &l : _fs->loops) (void)l;
        BlockStatement();
        _fs->ntraps--;
        Emit(OP_POPTRAP, 0, 1);
        int jend = EmitJump(OP_JMP);
        PatchHere(trap);
        Expect(TK_CATCH);
        Expect('(');
        SQObjectPtr exid = ExpectId();
        Expect(')');
        size_t nl = _fs->locals.size();
        int r = DeclareLocal(exid);
        // The error is delivered to the register fixed before the try block was compiled, so the
        // catch variable has to get exactly that one. It does as long as the block released all it
        // had allocated.
        if (r != trapreg) Error("internal compiler error (trap)");
        BlockStatement();
        PopLocals(nl);
        PatchHere(jend);
    }
};

}  // namespace

// Returns true with the main function in out, or false with the message and position filled in and
// out left as it was. The compiler is created through a pointer declared outside the try, so the
// handlers can still read how far the lexer got; the pointer is null, and the position 0, if
// construction itself failed.
bool SQCompile(SQVM *vm, const std::string &src, const SQChar *sourcename, bool debuginfo, SQObjectPtr &out,
               std::string &errmsg, SQInteger &errline, SQInteger &errcol) {
    Compiler *c = nullptr;
    try {
        c = new Compiler(vm, src, sourcename, debuginfo);
        out = c->Compile();
        delete c;
        return true;
    } catch (SQCompileError &e) {
        errmsg = e.msg;
        errline = c ? c->_lex._currentline : 0;
        errcol = c ? c->_lex._currentcolumn : 0;
        delete c;
        return false;
    } catch (std::bad_alloc &) {
        errmsg = "out of memory";
        errline = c ? c->_lex._currentline : 0;
        errcol = 0;
        delete c;
        return false;
    }
}
