/*
 * Turns script source into tokens, one for each call of Lex. Next keeps a one-character window on
 * the source in _currdata; Lex picks a token from that character and hands names, strings and
 * numbers to reader methods, which leave their value in _svalue, _nvalue or _fvalue. A reader
 * starts on the first character of its token and ends with the window on the first character after
 * it, where the next Lex call goes on. Since a later token overwrites those value fields, a caller
 * has to take a value before asking for more tokens. Errors leave as a thrown SQCompileError.
 */
#include "sqlexer.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <unordered_map>

#define CUR_CHAR (_currdata)
#define LEX_EOB 0

namespace {
// The map is built on the first call and then shared by all lexers. ReadID looks spellings up in
// it, and Tok2Str searches it backwards, from token to spelling.
const std::unordered_map<std::string, SQInteger> &Keywords() {
    static const std::unordered_map<std::string, SQInteger> kw = {
        {"while", TK_WHILE}, {"do", TK_DO}, {"if", TK_IF}, {"else", TK_ELSE}, {"break", TK_BREAK},
        {"continue", TK_CONTINUE}, {"return", TK_RETURN}, {"null", TK_NULL}, {"function", TK_FUNCTION},
        {"local", TK_LOCAL}, {"for", TK_FOR}, {"foreach", TK_FOREACH}, {"in", TK_IN}, {"typeof", TK_TYPEOF},
        {"base", TK_BASE}, {"delete", TK_DELETE}, {"try", TK_TRY}, {"catch", TK_CATCH}, {"throw", TK_THROW},
        {"clone", TK_CLONE}, {"yield", TK_YIELD}, {"resume", TK_RESUME}, {"switch", TK_SWITCH},
        {"case", TK_CASE}, {"default", TK_DEFAULT}, {"this", TK_THIS}, {"class", TK_CLASS},
        {"extends", TK_EXTENDS}, {"constructor", TK_CONSTRUCTOR}, {"instanceof", TK_INSTANCEOF},
        {"true", TK_TRUE}, {"false", TK_FALSE}, {"static", TK_STATIC}, {"enum", TK_ENUM}, {"const", TK_CONST},
        {"__LINE__", TK___LINE__}, {"__FILE__", TK___FILE__}, {"rawcall", TK_RAWCALL}};
    return kw;
}
}  // namespace

// The window must hold a character before Lex first looks at it, so Next runs here, after the
// member initialisers have set _pos and the counters.
SQLexer::SQLexer(SQSharedState *ss, std::string src) : _ss(ss), _src(std::move(src)) { Next(); }

// A message longer than the buffer is cut to 255 characters by vsnprintf. Because this throws,
// code after a call is not reached, which is why switch cases ending in Error need no break.
void SQLexer::Error(const char *fmt, ...) {
    char buf[256];
    va_list vl;
    va_start(vl, fmt);
    vsnprintf(buf, sizeof(buf), fmt, vl);
    va_end(vl);
    throw SQCompileError{buf};
}

// Bytes pass through unsigned char, so those of a UTF-8 sequence arrive as 128 to 255 and not as
// negative numbers. At the end of the source each further call yields LEX_EOB again.
void SQLexer::Next() {
    if (_pos < _src.size()) {
        _currdata = (unsigned char)_src[_pos++];
        // An embedded zero byte ends nothing silently: report it as a stray character.
        if (_currdata == 0) _currdata = 0x100;
        // Starting from 0, the first character becomes column 1. Bytes are counted, so a
        // multi-byte UTF-8 character moves the column by more than one.
        _currentcolumn++;
    } else {
        _currdata = LEX_EOB;
        if (_pos == _src.size()) { _pos++; }
    }
}

// Knows keywords only: punctuation, literals and identifiers give null. The pointer leads into the
// static map, so it stays valid when the lexer is gone.
const char *SQLexer::Tok2Str(SQInteger tok) {
    for (auto &kv : Keywords())
        if (kv.second == tok) return kv.first.c_str();
    return nullptr;
}

void SQLexer::LexBlockComment() {
    for (;;) {
        switch (CUR_CHAR) {
        case '*':
            Next();
            if (CUR_CHAR == '/') { Next(); return; }
            continue;
        // Lex does not see newlines inside a comment, so they are counted here to keep the lines
        // of later tokens right.
        case '\n': _currentline++; Next(); continue;
        case LEX_EOB: Error("missing \"*/\" in comment");
        default: Next();
        }
    }
}

// Starts on the '#' or the second '/', which the first step skips. The ending newline is left in
// the window, so that Lex counts the line and records the line break.
void SQLexer::LexLineComment() {
    do { Next(); } while (CUR_CHAR != '\n' && CUR_CHAR != LEX_EOB);
}

#define RETURN_TOKEN(t) { _prevtoken = _curtoken; _curtoken = t; return t; }

// Single characters are returned as their own code, longer tokens as TK_ values. The longest match
// wins, since each branch consumes a further character only when it extends the token. At the end
// of the source this and later calls return TK_EOS.
SQInteger SQLexer::Lex() {
    // Before scanning on, _currentline is still the line where the previous token ended, while
    // _tokenline is the line where it began. The two differ after a verbatim string that spans
    // lines.
    _lasttokenline = _currentline;
    _prevtokenline = _tokenline;
    while (CUR_CHAR != LEX_EOB) {
        // Set anew on each turn, because skipped newlines and comments move _currentline; the last
        // setting is the line on which the returned token starts.
        _tokenline = _currentline;
        switch (CUR_CHAR) {
        case '\t': case '\r': case ' ': Next(); continue;
        case '\n':
            _currentline++;
            // A newline is not returned but is recorded as the current token. When the next real
            // token is returned, RETURN_TOKEN moves it to _prevtoken, which lets a caller see that
            // a line break came before that token.
            _prevtoken = _curtoken;
            _curtoken = '\n';
            Next();
            // Must follow Next, which has already loaded the first character of the new line and
            // counted it on the old line's column.
            _currentcolumn = 1;
            continue;
        case '#': LexLineComment(); continue;
        case '/':
            Next();
            switch (CUR_CHAR) {
            case '*': Next(); LexBlockComment(); continue;
            case '/': LexLineComment(); continue;
            case '=': Next(); RETURN_TOKEN(TK_DIVEQ);
            case '>': Next(); RETURN_TOKEN(TK_ATTR_CLOSE);
            default: RETURN_TOKEN('/');
            }
        case '=':
            Next();
            if (CUR_CHAR != '=') { RETURN_TOKEN('='); }
            Next(); RETURN_TOKEN(TK_EQ);
        case '<':
            Next();
            switch (CUR_CHAR) {
            case '=':
                Next();
                // "<=>" is taken whole; with any other character after "<=", that character stays
                // in the window for the next call.
                if (CUR_CHAR == '>') { Next(); RETURN_TOKEN(TK_3WAYSCMP); }
                RETURN_TOKEN(TK_LE);
            case '-': Next(); RETURN_TOKEN(TK_NEWSLOT);
            case '<': Next(); RETURN_TOKEN(TK_SHIFTL);
            case '/': Next(); RETURN_TOKEN(TK_ATTR_OPEN);
            }
            RETURN_TOKEN('<');
        case '>':
            Next();
            if (CUR_CHAR == '=') { Next(); RETURN_TOKEN(TK_GE); }
            else if (CUR_CHAR == '>') {
                Next();
                if (CUR_CHAR == '>') { Next(); RETURN_TOKEN(TK_USHIFTR); }
                RETURN_TOKEN(TK_SHIFTR);
            }
            RETURN_TOKEN('>');
        case '!':
            Next();
            if (CUR_CHAR != '=') { RETURN_TOKEN('!'); }
            Next(); RETURN_TOKEN(TK_NE);
        case '@': {
            Next();
            // Only a double quote directly after '@' starts a verbatim string; otherwise '@' is a
            // token by itself.
            if (CUR_CHAR != '"') { RETURN_TOKEN('@'); }
            SQInteger stype = ReadString('"', true);
            RETURN_TOKEN(stype);
        }
        case '"':
        case '\'': {
            // The quote found becomes the delimiter, so the other kind may stand unescaped inside.
            // With a single quote the token returned is TK_INTEGER.
            SQInteger stype = ReadString(CUR_CHAR, false);
            RETURN_TOKEN(stype);
        }
        case '{': case '}': case '(': case ')': case '[': case ']': case ';': case ',': case '?': case '^':
        case '~': {
            SQInteger ret = CUR_CHAR;
            Next();
            RETURN_TOKEN(ret);
        }
        case '.':
            Next();
            if (CUR_CHAR != '.') { RETURN_TOKEN('.'); }
            Next();
            if (CUR_CHAR != '.') Error("invalid token '..'");
            Next();
            RETURN_TOKEN(TK_VARPARAMS);
        case '&':
            Next();
            if (CUR_CHAR != '&') { RETURN_TOKEN('&'); }
            Next(); RETURN_TOKEN(TK_AND);
        case '|':
            Next();
            if (CUR_CHAR != '|') { RETURN_TOKEN('|'); }
            Next(); RETURN_TOKEN(TK_OR);
        case ':':
            Next();
            if (CUR_CHAR != ':') { RETURN_TOKEN(':'); }
            Next(); RETURN_TOKEN(TK_DOUBLE_COLON);
        case '*':
            Next();
            if (CUR_CHAR == '=') { Next(); RETURN_TOKEN(TK_MULEQ); }
            RETURN_TOKEN('*');
        case '%':
            Next();
            if (CUR_CHAR == '=') { Next(); RETURN_TOKEN(TK_MODEQ); }
            RETURN_TOKEN('%');
        case '-':
            Next();
            if (CUR_CHAR == '=') { Next(); RETURN_TOKEN(TK_MINUSEQ); }
            else if (CUR_CHAR == '-') { Next(); RETURN_TOKEN(TK_MINUSMINUS); }
            RETURN_TOKEN('-');
        case '+':
            Next();
            if (CUR_CHAR == '=') { Next(); RETURN_TOKEN(TK_PLUSEQ); }
            else if (CUR_CHAR == '+') { Next(); RETURN_TOKEN(TK_PLUSPLUS); }
            RETURN_TOKEN('+');
        default:
            // The range test comes first because isdigit and isalpha are defined only for unsigned
            // char values and EOF, and the window may hold 0x100 for a zero byte. It also keeps
            // bytes above 0x7F out of names, whatever the locale.
            if (CUR_CHAR < 0x80 && isdigit((int)CUR_CHAR)) {
                SQInteger ret = ReadNumber();
                RETURN_TOKEN(ret);
            } else if (CUR_CHAR < 0x80 && (isalpha((int)CUR_CHAR) || CUR_CHAR == '_')) {
                SQInteger t = ReadID();
                RETURN_TOKEN(t);
            } else {
                Error("unexpected character");
            }
        }
    }
    RETURN_TOKEN(TK_EOS);
}

// Lex has already tested the first character, so it is taken unchecked. _svalue is set only for an
// identifier; after a keyword it still holds an older value.
SQInteger SQLexer::ReadID() {
    _longstr.clear();
    do {
        _longstr.push_back((char)CUR_CHAR);
        Next();
    } while (CUR_CHAR < 0x80 && (isalnum((int)CUR_CHAR) || CUR_CHAR == '_'));
    auto it = Keywords().find(_longstr);
    if (it != Keywords().end()) return it->second;
    _svalue = _ss->Str(_longstr.data(), (SQInteger)_longstr.size());
    return TK_IDENTIFIER;
}

// Gives -1 for LEX_EOB and 0x100 too, so the digit loops stop at the end of the source without a
// test of their own.
static int HexVal(SQInteger c) {
    if (c >= '0' && c <= '9') return (int)(c - '0');
    if (c >= 'a' && c <= 'f') return (int)(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return (int)(c - 'A' + 10);
    return -1;
}

// Collects the decoded bytes in _longstr. A verbatim string may span lines and keeps its
// backslashes; otherwise a raw newline is an error and escapes are decoded. Single quotes give one
// byte as an integer in _nvalue, double quotes a string in _svalue.
SQInteger SQLexer::ReadString(SQInteger ndelim, bool verbatim) {
    _longstr.clear();
    Next();
    if (CUR_CHAR == LEX_EOB) Error("unfinished string");
    for (;;) {
        while (CUR_CHAR != ndelim) {
            SQInteger x = CUR_CHAR;
            switch (x) {
            case LEX_EOB: Error("unfinished string");
            case '\n':
                if (!verbatim) Error("newline in a constant");
                _longstr.push_back((char)CUR_CHAR);
                Next();
                _currentline++;
                break;
            case '\\':
                if (verbatim) {
                    _longstr.push_back('\\');
                    Next();
                } else {
                    Next();
                    switch (CUR_CHAR) {
                    case 'x': {
                        Next();
                        if (HexVal(CUR_CHAR) < 0) Error("hexadecimal number expected");
                        unsigned v = 0;
                        // Takes at most two digits: "\x414" gives the byte 0x41 followed by the
                        // character '4'.
                        for (int n = 0; n < 2 && HexVal(CUR_CHAR) >= 0; n++) {
                            v = v * 16 + HexVal(CUR_CHAR);
                            Next();
                        }
                        _longstr.push_back((char)v);
                        break;
                    }
                    case 'u': case 'U': {
                        int maxd = CUR_CHAR == 'u' ? 4 : 8;
                        Next();
                        if (HexVal(CUR_CHAR) < 0) Error("hexadecimal number expected");
                        uint32_t v = 0;
                        for (int n = 0; n < maxd && HexVal(CUR_CHAR) >= 0; n++) {
                            v = v * 16 + HexVal(CUR_CHAR);
                            Next();
                        }
                        // encode as UTF-8
                        if (v < 0x80) _longstr.push_back((char)v);
                        else if (v < 0x800) {
                            _longstr.push_back((char)(0xC0 | (v >> 6)));
                            _longstr.push_back((char)(0x80 | (v & 0x3F)));
                        } else if (v < 0x10000) {
                            _longstr.push_back((char)(0xE0 | (v >> 12)));
                            _longstr.push_back((char)(0x80 | ((v >> 6) & 0x3F)));
                            _longstr.push_back((char)(0x80 | (v & 0x3F)));
                        } else {
                            _longstr.push_back((char)(0xF0 | ((v >> 18) & 0x07)));
                            _longstr.push_back((char)(0x80 | ((v >> 12) & 0x3F)));
                            _longstr.push_back((char)(0x80 | ((v >> 6) & 0x3F)));
                            _longstr.push_back((char)(0x80 | (v & 0x3F)));
                        }
                        break;
                    }
                    case 't': _longstr.push_back('\t'); Next(); break;
                    case 'a': _longstr.push_back('\a'); Next(); break;
                    case 'b': _longstr.push_back('\b'); Next(); break;
                    case 'n': _longstr.push_back('\n'); Next(); break;
                    case 'r': _longstr.push_back('\r'); Next(); break;
                    case 'v': _longstr.push_back('\v'); Next(); break;
                    case 'f': _longstr.push_back('\f'); Next(); break;
                    case '0': _longstr.push_back('\0'); Next(); break;
                    case '\\': _longstr.push_back('\\'); Next(); break;
                    case '"': _longstr.push_back('"'); Next(); break;
                    case '\'': _longstr.push_back('\''); Next(); break;
                    default: Error("unrecognised escaper char");
                    }
                }
                break;
            default:
                // Turns the 0x100 that Next substitutes back into the zero byte of the source. The
                // string is later made with an explicit length, so the zero does not cut it short.
                if (CUR_CHAR == 0x100) _longstr.push_back('\0');
                else _longstr.push_back((char)CUR_CHAR);
                Next();
            }
        }
        // Steps over the delimiter. After a doubled quote in a verbatim string the outer loop goes
        // on filling the same buffer, so @"a""b" yields a"b.
        Next();
        if (verbatim && CUR_CHAR == '"') {  // "" inside a verbatim string is one quote
            _longstr.push_back('"');
            Next();
        } else {
            break;
        }
    }
    if (ndelim == '\'') {
        if (_longstr.empty()) Error("empty constant");
        // The size is in bytes, so a non-ASCII UTF-8 character in single quotes is also too long.
        if (_longstr.size() > 1) Error("constant too long");
        // The byte is read as signed: '\xFF' gives -1, not 255.
        _nvalue = (signed char)_longstr[0];
        return TK_INTEGER;
    }
    _svalue = _ss->Str(_longstr.data(), (SQInteger)_longstr.size());
    return TK_STRING_LITERAL;
}

// Collects the digits in _longstr while finding out the kind of number, then converts them by that
// kind. No sign is read here, since Lex returns '-' as a token of its own.
SQInteger SQLexer::ReadNumber() {
    enum { TINT, TFLOAT, THEX, TOCTAL, TSCIENTIFIC };
    int type = TINT;
    SQInteger firstchar = CUR_CHAR;
    _longstr.clear();
    Next();
    if (firstchar == '0' && (toupper((int)CUR_CHAR) == 'X')) {
        Next();
        type = THEX;
        while (HexVal(CUR_CHAR) >= 0) {
            _longstr.push_back((char)CUR_CHAR);
            Next();
        }
        // Sixteen hex digits fill the 64 bits of the accumulator below exactly; leading zeros
        // count towards the limit.
        if (_longstr.size() > 16) Error("too many digits for an Hex number");
        if (_longstr.empty()) Error("hexadecimal number expected");
    } else if (firstchar == '0' && CUR_CHAR < 0x80 && isdigit((int)CUR_CHAR)) {
        // The leading zero is dropped and the rest read in base 8: 017 gives 1 * 8 + 7 = 15. A
        // lone 0 takes the decimal branch.
        type = TOCTAL;
        while (CUR_CHAR >= '0' && CUR_CHAR <= '7') {
            _longstr.push_back((char)CUR_CHAR);
            Next();
        }
        // Without this check 018 would split into the two tokens 1 and 8.
        if (CUR_CHAR < 0x80 && isdigit((int)CUR_CHAR)) Error("invalid octal number");
    } else {
        _longstr.push_back((char)firstchar);
        bool dot = false;
        // Accepts one dot, which must come before the exponent, and one exponent. Reading 1.2.3
        // therefore stops at the second dot.
        while ((CUR_CHAR == '.' && !dot && type != TSCIENTIFIC) || (CUR_CHAR < 0x80 && isdigit((int)CUR_CHAR)) ||
               (toupper((int)CUR_CHAR) == 'E' && type != TSCIENTIFIC)) {
            if (CUR_CHAR == '.') dot = true;
            if (CUR_CHAR == '.' || toupper((int)CUR_CHAR) == 'E') type = TFLOAT;
            if (toupper((int)CUR_CHAR) == 'E') {
                type = TSCIENTIFIC;
                _longstr.push_back((char)CUR_CHAR);
                Next();
                if (CUR_CHAR == '+' || CUR_CHAR == '-') {
                    _longstr.push_back((char)CUR_CHAR);
                    Next();
                }
                // The digit checked here is appended by the common lines below: for 2e-3 the
                // buffer gets 'e' and '-' here and '3' there.
                if (!(CUR_CHAR < 0x80 && isdigit((int)CUR_CHAR))) Error("exponent expected");
            }
            _longstr.push_back((char)CUR_CHAR);
            Next();
        }
    }
    switch (type) {
    case TSCIENTIFIC:
    case TFLOAT:
        _fvalue = (SQFloat)strtod(_longstr.c_str(), nullptr);
        return TK_FLOAT;
    case TINT: {
        // Unsigned arithmetic makes a literal that is too large wrap modulo 2^64 instead of
        // overflowing a signed type.
        uint64_t v = 0;
        for (char c : _longstr) v = v * 10 + (uint64_t)(c - '0');
        _nvalue = (SQInteger)v;
        return TK_INTEGER;
    }
    case THEX: {
        uint64_t v = 0;
        for (char c : _longstr) v = v * 16 + (uint64_t)HexVal(c);
        _nvalue = (SQInteger)v;
        return TK_INTEGER;
    }
    case TOCTAL: {
        uint64_t v = 0;
        for (char c : _longstr) v = v * 8 + (uint64_t)(c - '0');
        _nvalue = (SQInteger)v;
        return TK_INTEGER;
    }
    }
    return 0;
}
