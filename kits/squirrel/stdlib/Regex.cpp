/*
 * Compiles a pattern into a small instruction program and runs it with a backtracking matcher. The
 * compiler parses the pattern into a tree of nodes, then flattens the tree into instructions with
 * jump targets. Both match and search reset the step counters and hand over to run, which keeps
 * its choices and overwritten values on an undo stack. The work areas, counters and captures live
 * in the Regex object, so one object cannot serve two matches at the same time.
 */
#include "Regex.h"

#include <cctype>
#include <utility>

namespace sqstd {

namespace {

// Counted repeats are expanded by copying their body, so nested ones multiply: (a{1000}){1000}
// would need over a million instructions. kMaxProgram stops that growth, kMaxRepeat bounds a
// single count, and kMaxNesting bounds how deeply groups recurse through the parser.
constexpr std::size_t kMaxProgram = 1u << 16;
constexpr int kMaxRepeat = 1000;
constexpr int kMaxNesting = 200;

// One piece of the parsed pattern. Group and Repeat hold exactly one kid; a Concat may hold none,
// which is how an empty alternative is represented. For Set, the set field is an index into the
// Regex's sets_.
struct Node {
    enum Kind { Empty, Char, Any, Set, Bol, Eol, WordB, NotWordB, Balanced, Concat, Alt, Group, Repeat } kind = Empty;
    unsigned char ch = 0;     // Char; Balanced: the opening character
    std::uint32_t set = 0;    // Set; Balanced: the closing character
    int group = -1;  // capture index, -1 for (?:...)
    int min = 0, max = 0;  // max < 0: unbounded
    std::vector<Node> kids;
};

// Taking an unsigned char keeps bytes above 127 inside the range isalnum accepts.
bool isWord(unsigned char c) { return std::isalnum(c) || c == '_'; }

}  // namespace

// Recursive-descent parser and code generator for one pattern. It holds references, so the Regex,
// the pattern text and the error string must outlive it. A failing step sets the error and returns
// false, which every caller passes straight up; the Regex is then half built and must be dropped.
class RegexCompiler {
public:
    RegexCompiler(Regex& re, std::string_view p, std::string& err) : re_(re), p_(p), err_(err) {}

    bool compile() {
        Node root;
        if (!parseAlt(root, 0)) return false;
        // parseAlt also stops at a ')' that no group opened, so "a)" arrives here with the ')'
        // unread.
        if (pos_ < p_.size()) return fail("unexpected character");
        // Saving slots 0 and 1 around the whole program makes the full match group 0.
        emit({Regex::Op::Save, 0, 0, 0});
        if (!gen(root)) return false;
        emit({Regex::Op::Save, 0, 1, 0});
        emit({Regex::Op::Match});
        return true;
    }

private:
    bool fail(const char* msg) {
        err_ = msg;
        return false;
    }
    bool more() const { return pos_ < p_.size(); }
    unsigned char peek() const { return static_cast<unsigned char>(p_[pos_]); }

    // Parses branches separated by '|' up to a ')' or the end, leaving the ')' to the caller. The
    // depth rises by one per open group.
    bool parseAlt(Node& out, int depth) {
        if (depth > kMaxNesting) return fail("pattern nested too deeply");
        Node first;
        if (!parseConcat(first, depth)) return false;
        // A lone branch is passed up unwrapped, so a pattern without '|' costs no Split or Jump.
        if (!more() || peek() != '|') {
            out = std::move(first);
            return true;
        }
        out.kind = Node::Alt;
        out.kids.push_back(std::move(first));
        while (more() && peek() == '|') {
            ++pos_;
            Node next;
            if (!parseConcat(next, depth)) return false;
            out.kids.push_back(std::move(next));
        }
        return true;
    }

    // A quantifier binds to the single atom before it: "ab*" repeats just the b. Nothing before a
    // '|' or ')' gives an empty Concat, which matches the empty string, so "a|" is valid.
    bool parseConcat(Node& out, int depth) {
        out.kind = Node::Concat;
        while (more() && peek() != '|' && peek() != ')') {
            Node atom;
            if (!parseAtom(atom, depth)) return false;
            if (!parseQuantifiers(atom)) return false;
            out.kids.push_back(std::move(atom));
        }
        return true;
    }

    bool parseNumber(int& n) {
        if (!more() || !std::isdigit(peek())) return fail("number expected");
        n = 0;
        while (more() && std::isdigit(peek())) {
            n = n * 10 + (peek() - '0');
            // Checking after each digit keeps n from overflowing: it is at most 1000 before the
            // multiplication, so 10009 is the largest value reached.
            if (n > kMaxRepeat) return fail("repetition count too large");
            ++pos_;
        }
        return true;
    }

    // Wraps the atom once per quantifier, so "a{2}{3}" matches six a's. There is no lazy form:
    // "a*?" is an optional "a*".
    bool parseQuantifiers(Node& atom) {
        while (more()) {
            unsigned char c = peek();
            int min, max;
            if (c == '*') { min = 0; max = -1; ++pos_; }
            else if (c == '+') { min = 1; max = -1; ++pos_; }
            else if (c == '?') { min = 0; max = 1; ++pos_; }
            else if (c == '{') {
                ++pos_;
                if (!parseNumber(min)) return false;
                // "{3}" means exactly three; "{3,}" sets max to -1 for no upper bound, which also
                // exempts it from the range check below.
                max = min;
                if (more() && peek() == ',') {
                    ++pos_;
                    if (more() && peek() == '}') max = -1;
                    else if (!parseNumber(max)) return false;
                }
                if (!more() || peek() != '}') return fail("expected '}'");
                ++pos_;
                if (max >= 0 && max < min) return fail("invalid repetition range");
            } else {
                return true;
            }
            Node rep;
            rep.kind = Node::Repeat;
            rep.min = min;
            rep.max = max;
            // The atom has to move into the Repeat before it is overwritten by it.
            rep.kids.push_back(std::move(atom));
            atom = std::move(rep);
        }
        return true;
    }

    // The character classes shared by escapes in and out of brackets.
    static bool classEscape(unsigned char e, Regex::CharSet& set) {
        bool (*test)(unsigned char) = nullptr;
        switch (e) {
            case 'a': case 'A': test = [](unsigned char c) { return std::isalpha(c) != 0; }; break;
            case 'w': case 'W': test = [](unsigned char c) { return isWord(c); }; break;
            case 's': case 'S': test = [](unsigned char c) { return std::isspace(c) != 0; }; break;
            case 'd': case 'D': test = [](unsigned char c) { return std::isdigit(c) != 0; }; break;
            case 'x': case 'X': test = [](unsigned char c) { return std::isxdigit(c) != 0; }; break;
            case 'c': case 'C': test = [](unsigned char c) { return std::iscntrl(c) != 0; }; break;
            case 'p': case 'P': test = [](unsigned char c) { return std::ispunct(c) != 0; }; break;
            // These two have no capital form: "\L" and "\U" reach the default and end up as plain
            // letters.
            case 'l': test = [](unsigned char c) { return std::islower(c) != 0; }; break;
            case 'u': test = [](unsigned char c) { return std::isupper(c) != 0; }; break;
            default: return false;
        }
        // A capital letter selects the complement, so "\D" adds every byte that is not a digit.
        const bool negate = std::isupper(e) != 0;
        // Bytes are added to whatever the set already holds, which lets a bracket combine classes,
        // as in "[\d_]".
        for (int c = 0; c < 256; ++c)
            if (test(static_cast<unsigned char>(c)) != negate) set.add(static_cast<unsigned char>(c));
        return true;
    }

    // Characters without a special meaning stand for themselves, which is how "\." becomes a
    // literal dot.
    static unsigned char plainEscape(unsigned char e) {
        switch (e) {
            case 't': return '\t';
            case 'n': return '\n';
            case 'r': return '\r';
            case 'f': return '\f';
            case 'v': return '\v';
            default: return e;
        }
    }

    // Instructions refer to a set by its index, which stays valid when the vector grows.
    std::uint32_t addSet(const Regex::CharSet& s) {
        re_.sets_.push_back(s);
        return static_cast<std::uint32_t>(re_.sets_.size() - 1);
    }

    // The caller must have checked that a character is left, as peek does no check of its own.
    bool parseAtom(Node& out, int depth) {
        unsigned char c = peek();
        ++pos_;
        switch (c) {
            case '(': {
                bool capture = true;
                if (pos_ + 1 < p_.size() && p_[pos_] == '?') {
                    if (p_[pos_ + 1] != ':') return fail("expected ':' after '(?'");
                    capture = false;
                    pos_ += 2;
                }
                out.kind = Node::Group;
                // The number is taken at the opening parenthesis, before the inside is parsed, so
                // in "((a)b)" the outer group is 1 and the inner one 2.
                out.group = capture ? static_cast<int>(++re_.groups_) : -1;
                Node inner;
                if (!parseAlt(inner, depth + 1)) return false;
                if (!more() || peek() != ')') return fail("expected paren");
                ++pos_;
                out.kids.push_back(std::move(inner));
                return true;
            }
            case '[': return parseBracket(out);
            case '.': out.kind = Node::Any; return true;
            case '^': out.kind = Node::Bol; return true;
            case '$': out.kind = Node::Eol; return true;
            case '*': case '+': case '?':
                // With nothing before it to repeat, the first character of a
                // pattern stands for itself: "*a" finds "*a".
                if (pos_ != 1) return fail("unexpected character");
                out.kind = Node::Char;
                out.ch = c;
                return true;
            case '{': return fail("unexpected character");
            case '\\': {
                if (!more()) return fail("letter expected");
                unsigned char e = peek();
                ++pos_;
                if (e == 'b') { out.kind = Node::WordB; return true; }
                if (e == 'B') { out.kind = Node::NotWordB; return true; }
                if (e == 'm') {
                    // \mxy: a balanced run from x to its matching y, as "(a(b)c)"
                    if (pos_ + 1 >= p_.size()) return fail("letter expected");
                    out.kind = Node::Balanced;
                    out.ch = static_cast<unsigned char>(p_[pos_]);
                    out.set = static_cast<unsigned char>(p_[pos_ + 1]);
                    // With equal delimiters, nothing could tell an opening character from a
                    // closing one.
                    if (out.ch == out.set) return fail("unexpected character");
                    pos_ += 2;
                    return true;
                }
                Regex::CharSet set;
                if (classEscape(e, set)) {
                    out.kind = Node::Set;
                    out.set = addSet(set);
                    return true;
                }
                out.kind = Node::Char;
                out.ch = plainEscape(e);
                return true;
            }
            default:
                out.kind = Node::Char;
                out.ch = c;
                return true;
        }
    }

    // The pattern ended inside a class, as in "[abc".
    static constexpr const char* kUnterminatedClass = "letter expected";

    // Gathers the members of a class into one set; the '[' has already been read.
    bool parseBracket(Node& out) {
        Regex::CharSet set;
        bool negate = false;
        if (more() && peek() == '^') { negate = true; ++pos_; }
        bool first = true;
        for (;;) {
            if (!more()) return fail(kUnterminatedClass);
            unsigned char c = peek();
            // A ']' in first place is a member, so "[]a]" holds ']' and 'a'; the same goes after
            // '^'.
            if (c == ']' && !first) { ++pos_; break; }
            first = false;
            ++pos_;
            if (c == '\\') {
                if (!more()) return fail(kUnterminatedClass);
                unsigned char e = peek();
                ++pos_;
                // A class cannot begin a range: in "[\d-z]" the '-' is then read as a member of
                // its own.
                if (classEscape(e, set)) continue;
                c = plainEscape(e);
            }
            // A '-' right before the closing bracket is literal, so "[a-]" holds 'a' and '-'.
            if (pos_ + 1 < p_.size() && p_[pos_] == '-' && p_[pos_ + 1] != ']') {
                ++pos_;
                unsigned char hi = peek();
                ++pos_;
                if (hi == '\\') {
                    if (!more()) return fail(kUnterminatedClass);
                    // Classes are not recognized at the end of a range, so "[a-\d]" runs from a to
                    // d.
                    hi = plainEscape(peek());
                    ++pos_;
                }
                if (hi < c) return fail("invalid range in character class");
                // An int counter is needed because an unsigned char would wrap at 255 and never
                // pass a hi of 255.
                for (int x = c; x <= hi; ++x) set.add(static_cast<unsigned char>(x));
            } else {
                set.add(c);
            }
        }
        // Inverting waits until all members are in, so "[^a-c_]" excludes the range and the
        // underscore together.
        if (negate)
            for (auto& w : set.bits) w = ~w;
        out.kind = Node::Set;
        out.set = addSet(set);
        return true;
    }

    // The index the next emitted instruction will get, used as a jump target.
    std::uint32_t here() const { return static_cast<std::uint32_t>(re_.program_.size()); }
    void emit(Regex::Instruction i) { re_.program_.push_back(i); }

    // Emits code for a node so that success runs on to the instruction after it. Forward targets
    // are filled in afterwards, by index, because emitting can reallocate the program.
    bool gen(const Node& n) {
        if (re_.program_.size() > kMaxProgram) return fail("pattern too large");
        using Op = Regex::Op;
        switch (n.kind) {
            case Node::Empty: return true;
            case Node::Char: emit({Op::Char, n.ch}); return true;
            case Node::Any: emit({Op::Any}); return true;
            case Node::Set: emit({Op::Set, 0, n.set}); return true;
            case Node::Bol: emit({Op::Bol}); return true;
            case Node::Eol: emit({Op::Eol}); return true;
            case Node::WordB: emit({Op::WordBoundary}); return true;
            case Node::NotWordB: emit({Op::NotWordBoundary}); return true;
            case Node::Balanced: emit({Op::Balanced, n.ch, n.set}); return true;
            case Node::Concat:
                for (const auto& k : n.kids)
                    if (!gen(k)) return false;
                return true;
            case Node::Group:
                if (n.group < 0) return gen(n.kids[0]);
                // Group g owns slots 2g and 2g+1. Copies of a repeated group share them, so
                // "(a|b){2}" on "ab" reports the b.
                emit({Op::Save, 0, static_cast<std::uint32_t>(2 * n.group)});
                if (!gen(n.kids[0])) return false;
                emit({Op::Save, 0, static_cast<std::uint32_t>(2 * n.group + 1)});
                return true;
            // Each branch but the last is a Split, its code and a Jump to the end. For the whole
            // pattern "a|b", Save is at 0, the Split at 1 goes to 2 or 4, and the Jump at 3 goes
            // to 5.
            case Node::Alt: {
                std::vector<std::uint32_t> jumps;
                for (std::size_t i = 0; i < n.kids.size(); ++i) {
                    std::uint32_t split = here();
                    bool last = i + 1 == n.kids.size();
                    if (!last) emit({Op::Split});
                    if (!gen(n.kids[i])) return false;
                    if (!last) {
                        jumps.push_back(here());
                        emit({Op::Jump});
                        re_.program_[split].a = split + 1;
                        re_.program_[split].b = here();
                    }
                }
                for (auto j : jumps) re_.program_[j].a = here();
                return true;
            }
            case Node::Repeat: {
                const Node& body = n.kids[0];
                // The required copies come first, without a choice; "a{2,4}" starts with two plain
                // a's and then has two optional ones.
                for (int i = 0; i < n.min; ++i)
                    if (!gen(body)) return false;
                if (n.max < 0) {
                    // A loop that only continues while it consumes input, so an
                    // empty-matching body cannot spin forever.
                    auto loop = static_cast<std::uint32_t>(re_.loops_++);
                    // For "a+" the required a is at 1, the Split at 2, Mark at 3, the body at 4
                    // and LoopIfProgress at 5. The Split goes on to 3 or leaves to 6.
                    std::uint32_t split = here();
                    emit({Op::Split});
                    emit({Op::Mark, 0, loop});
                    if (!gen(body)) return false;
                    emit({Op::LoopIfProgress, 0, loop, split});
                    re_.program_[split].a = split + 1;
                    re_.program_[split].b = here();
                    return true;
                }
                std::vector<std::uint32_t> splits;
                for (int i = n.min; i < n.max; ++i) {
                    splits.push_back(here());
                    emit({Op::Split});
                    re_.program_.back().a = here();
                    if (!gen(body)) return false;
                    if (re_.program_.size() > kMaxProgram) return fail("pattern too large");
                }
                // Every Split leaves to the end of all copies, so declining one optional copy also
                // skips the later ones.
                for (auto s : splits) re_.program_[s].b = here();
                return true;
            }
        }
        return true;
    }

    Regex& re_;
    std::string_view p_;
    std::string& err_;
    // The next unread character of the pattern.
    std::size_t pos_ = 0;
};

std::unique_ptr<Regex> Regex::compile(std::string_view pattern, std::string& error) {
    std::unique_ptr<Regex> re(new Regex());
    RegexCompiler compiler(*re, pattern, error);
    if (!compiler.compile()) return nullptr;
    // gen checks the size on entry, so the last instructions may still have crossed the limit.
    if (re->program_.size() > kMaxProgram) {
        error = "pattern too large";
        return nullptr;
    }
    // One span for the whole match and one per capturing group; run indexes them without growing
    // the vector.
    re->captures_.assign(re->groups_ + 1, Span{});
    return re;
}

// Counts one unit of work. False means the budget is spent, or, with stopped set, that the
// callback asked to end; the callback is consulted just once every kStepsPerCheck steps.
bool Regex::step(bool& stopped) {
    if (++steps_ > stepLimit_) return false;
    if (steps_ >= nextCheck_) {
        nextCheck_ = steps_ + kStepsPerCheck;
        if (stepCheck_ && !stepCheck_()) {
            stopped = true;
            return false;
        }
    }
    return true;
}

Regex::Result Regex::match(std::string_view text) {
    steps_ = 0;
    nextCheck_ = kStepsPerCheck;
    return run(text, 0, 0, true);
}

// The start position acts as the beginning for '^'. The counters are reset once, so all the tried
// positions share one step budget.
Regex::Result Regex::search(std::string_view text, std::size_t start) {
    steps_ = 0;
    nextCheck_ = kStepsPerCheck;
    if (start > text.size()) return Result::NoMatch;
    // The position at the end of the text is tried too, since a pattern may match the empty string
    // there.
    for (std::size_t at = start; at <= text.size(); ++at) {
        Result r = run(text, start, at, false);
        // A step limit or a stop ends the search as well; only a plain miss moves on to the next
        // position.
        if (r != Result::NoMatch) return r;
    }
    return Result::NoMatch;
}

Regex::Result Regex::run(std::string_view text, std::size_t bol, std::size_t at, bool wholeText) {
    // The work areas live in the object so that a search trying every start
    // position does not allocate for each one.
    auto& slots = slots_;
    auto& marks = marks_;
    auto& stack = stack_;
    // -1 marks a slot or loop position as not set yet, since 0 is a valid position.
    slots.assign(2 * (groups_ + 1), -1);
    marks.assign(loops_, -1);
    stack.clear();
    const auto len = static_cast<std::ptrdiff_t>(text.size());
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    std::uint32_t pc = 0;
    auto pos = static_cast<std::ptrdiff_t>(at);
    // Positions outside the text count as non-word, so "\b" holds at both ends of "ab". Characters
    // before a search's start are still looked at.
    auto wordAt = [&](std::ptrdiff_t i) { return i >= 0 && i < len && isWord(s[i]); };

    bool stopped = false;
    for (;;) {
        if (!step(stopped)) return stopped ? Result::Stopped : Result::StepLimit;
        const Instruction& in = program_[pc];
        bool ok = true;
        switch (in.op) {
            case Op::Char: ok = pos < len && s[pos] == in.ch; if (ok) { ++pos; ++pc; } break;
            case Op::Any: ok = pos < len; if (ok) { ++pos; ++pc; } break;
            case Op::Set: ok = pos < len && sets_[in.a].has(s[pos]); if (ok) { ++pos; ++pc; } break;
            // Advancing pc even on failure does no harm, because backtracking replaces it from the
            // saved branch.
            case Op::Bol: ok = pos == static_cast<std::ptrdiff_t>(bol); ++pc; break;
            case Op::Eol: ok = pos == len; ++pc; break;
            case Op::WordBoundary: ok = wordAt(pos - 1) != wordAt(pos); ++pc; break;
            case Op::NotWordBoundary: ok = wordAt(pos - 1) == wordAt(pos); ++pc; break;
            case Op::Balanced: {
                ok = false;
                if (pos < len && s[pos] == in.ch) {
                    // On "(a(b)c)" the depth goes 1, 2, 1, 0, and the closing character at index 6
                    // leaves pos at 7. No branch is saved, so backtracking cannot try a shorter
                    // run.
                    std::ptrdiff_t depth = 0;
                    // the scan counts against the step budget like any other work
                    for (std::ptrdiff_t at = pos; at < len && step(stopped); ++at) {
                        if (s[at] == in.ch) ++depth;
                        else if (s[at] == static_cast<unsigned char>(in.a) && --depth == 0) {
                            pos = at + 1;
                            ok = true;
                            break;
                        }
                    }
                }
                if (stopped) return Result::Stopped;
                ++pc;
                break;
            }
            case Op::Split:
                // The b side waits on the stack with the current position while the a side runs.
                // This makes repeats greedy and prefers the leftmost alternative: a search for
                // "a|ab" in "ab" finds "a".
                stack.push_back({Undo::Branch, in.b, pos});
                pc = in.a;
                break;
            case Op::Jump: pc = in.a; break;
            case Op::Save:
                // The old value is saved first, so that backtracking past this point restores the
                // capture of an earlier attempt.
                stack.push_back({Undo::Slot, in.a, slots[in.a]});
                slots[in.a] = pos;
                ++pc;
                break;
            case Op::Mark:
                stack.push_back({Undo::MarkSlot, in.a, marks[in.a]});
                marks[in.a] = pos;
                ++pc;
                break;
            // An iteration that ended where it began leaves the loop instead of going back to the
            // Split.
            case Op::LoopIfProgress: pc = pos != marks[in.a] ? in.b : pc + 1; break;
            case Op::Match:
                // Ending too early counts as a failure, so matching "a|ab" against all of "ab"
                // backs out of the first branch and succeeds with the second.
                if (wholeText && pos != len) { ok = false; break; }
                for (std::size_t g = 0; g <= groups_; ++g) {
                    Span sp;
                    // A group that took no part in the match gets an empty default Span. Failed
                    // runs do not get here and leave captures_ as it was.
                    if (slots[2 * g] >= 0 && slots[2 * g + 1] >= 0) sp = {slots[2 * g], slots[2 * g + 1]};
                    captures_[g] = sp;
                }
                return Result::Match;
        }
        if (ok) continue;
        // Undoes entries newest first until a branch turns up, so slots and marks are back to
        // their values from when that branch was saved. An empty stack means no choice is left.
        for (;;) {
            if (stack.empty()) return Result::NoMatch;
            Undo u = stack.back();
            stack.pop_back();
            if (u.kind == Undo::Slot) slots[u.index] = u.value;
            else if (u.kind == Undo::MarkSlot) marks[u.index] = u.value;
            else {
                pc = u.index;
                pos = u.value;
                break;
            }
        }
    }
}

}  // namespace sqstd
