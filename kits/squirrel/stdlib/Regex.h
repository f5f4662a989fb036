#pragma once
// The regular expression engine behind the string library's `regexp` class.
// Patterns compile to a small program run by a backtracking matcher with an
// explicit stack, so deep inputs do not exhaust the C++ stack, and with a step
// budget, so pathological patterns stop with an error instead of hanging.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sqstd {

class Regex {
public:
    // Stopped: the step check (setStepCheck) said to stop.
    enum class Result { NoMatch, Match, StepLimit, Stopped };

    // A capture as byte offsets into the searched text; both are -1 when the
    // group took no part in the match.
    struct Span {
        std::ptrdiff_t begin = -1;
        std::ptrdiff_t end = -1;
    };

    static constexpr std::uint64_t kDefaultStepLimit = 20'000'000;

    // Returns null and fills `error` when the pattern is malformed or too large.
    static std::unique_ptr<Regex> compile(std::string_view pattern, std::string& error);

    // True only when the whole text matches.
    Result match(std::string_view text);
    // Leftmost match starting at or after `start`; `^` anchors at `start`.
    Result search(std::string_view text, std::size_t start = 0);

    // The whole match plus one per capturing group.
    std::size_t subExpressionCount() const { return groups_ + 1; }
    // Valid after a Match result; index 0 is the whole match.
    const std::vector<Span>& captures() const { return captures_; }

    void setStepLimit(std::uint64_t limit) { stepLimit_ = limit; }
    // Asked every kStepsPerCheck steps whether the match may go on, so that a
    // host's time budget can stop a hard pattern in the middle of one call;
    // none by default.
    static constexpr std::uint64_t kStepsPerCheck = 4096;
    using StepCheck = std::function<bool()>;
    void setStepCheck(StepCheck check) { stepCheck_ = std::move(check); }
    // The steps the last match or search took, so that a host can hold many
    // calls to one budget.
    std::uint64_t stepsTaken() const { return steps_; }

    enum class Op : std::uint8_t {
        Char, Any, Set, Bol, Eol, WordBoundary, NotWordBoundary, Balanced,
        Split, Jump, Save, Mark, LoopIfProgress, Match
    };
    struct Instruction {
        Op op;
        std::uint8_t ch = 0;  // character; Balanced: the opening one
        std::uint32_t a = 0;  // set, slot or first branch; Balanced: the closing character
        std::uint32_t b = 0;  // second branch or loop target
    };
    struct CharSet {
        std::uint64_t bits[4] = {0, 0, 0, 0};
        bool has(unsigned char c) const { return (bits[c >> 6] >> (c & 63)) & 1; }
        void add(unsigned char c) { bits[c >> 6] |= std::uint64_t{1} << (c & 63); }
    };

private:
    Regex() = default;
    Result run(std::string_view text, std::size_t bol, std::size_t at, bool wholeText);

    std::vector<Instruction> program_;
    std::vector<CharSet> sets_;
    std::size_t groups_ = 0;
    std::size_t loops_ = 0;
    std::uint64_t stepLimit_ = kDefaultStepLimit;
    std::uint64_t steps_ = 0;
    std::uint64_t nextCheck_ = kStepsPerCheck;
    StepCheck stepCheck_;
    std::vector<Span> captures_;
    // Counts a step; false when the limit is reached or the check said stop
    // (`stopped` tells which).
    bool step(bool& stopped);

    struct Undo {
        enum Kind : std::uint8_t { Branch, Slot, MarkSlot } kind;
        std::uint32_t index;
        std::ptrdiff_t value;
    };
    std::vector<std::ptrdiff_t> slots_;
    std::vector<std::ptrdiff_t> marks_;
    std::vector<Undo> stack_;

    friend class RegexCompiler;
};

}  // namespace sqstd
