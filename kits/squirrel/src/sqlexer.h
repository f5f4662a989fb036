// Tokenizer for the script language.
#pragma once

#include "sqobject.h"

#include <string>

// Named tokens start at 258, above the byte values that Lex returns for single characters and
// above the 0x100 that stands for a zero byte in the window.
enum SQToken {
    TK_EOS = 0,
    TK_IDENTIFIER = 258, TK_STRING_LITERAL, TK_INTEGER, TK_FLOAT, TK_BASE, TK_DELETE, TK_EQ, TK_NE, TK_LE, TK_GE,
    TK_SWITCH, TK_AND, TK_OR, TK_IF, TK_ELSE, TK_WHILE, TK_BREAK, TK_FOR, TK_DO, TK_NULL, TK_FOREACH, TK_IN,
    TK_NEWSLOT, TK_LOCAL, TK_CLONE, TK_FUNCTION, TK_RETURN, TK_TYPEOF, TK_PLUSEQ, TK_MINUSEQ, TK_CONTINUE,
    TK_YIELD, TK_TRY, TK_CATCH, TK_THROW, TK_SHIFTL, TK_SHIFTR, TK_RESUME, TK_DOUBLE_COLON, TK_CASE, TK_DEFAULT,
    TK_THIS, TK_PLUSPLUS, TK_MINUSMINUS, TK_3WAYSCMP, TK_USHIFTR, TK_CLASS, TK_EXTENDS, TK_CONSTRUCTOR,
    TK_INSTANCEOF, TK_VARPARAMS, TK___LINE__, TK___FILE__, TK_TRUE, TK_FALSE, TK_MULEQ, TK_DIVEQ, TK_MODEQ,
    TK_ATTR_OPEN, TK_ATTR_CLOSE, TK_STATIC, TK_ENUM, TK_CONST, TK_RAWCALL
};

// Carries only the text. The position is to be read from the lexer, whose line and column stay
// where scanning stopped.
struct SQCompileError {
    std::string msg;
};

struct SQLexer {
    SQLexer(SQSharedState *ss, std::string src);
    SQInteger Lex();
    const char *Tok2Str(SQInteger tok);
    [[noreturn]] void Error(const char *fmt, ...);

    SQSharedState *_ss;
    std::string _src;
    size_t _pos = 0;
    // A byte value, 0x100 for a zero byte in the source, or 0 at the end; a plain char could not
    // tell these apart.
    SQInteger _currdata;
    SQInteger _curtoken = 0;
    SQInteger _prevtoken = -1;
    SQInteger _currentline = 1;
    SQInteger _currentcolumn = 0;
    SQInteger _lasttokenline = 1;
    SQInteger _tokenline = 1;
    SQInteger _prevtokenline = 1;
    // Shared buffer of the readers, cleared at the start of each, so its content lasts only until
    // the next name, string or number.
    std::string _longstr;
    SQInteger _nvalue = 0;
    SQFloat _fvalue = 0;
    SQObjectPtr _svalue;  // identifier / string token value

private:
    void Next();
    SQInteger ReadString(SQInteger ndelim, bool verbatim);
    SQInteger ReadNumber();
    SQInteger ReadID();
    void LexBlockComment();
    void LexLineComment();
};
