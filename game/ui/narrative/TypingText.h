#pragma once

#include <cstddef>
#include <string>

namespace zorva {

// A text that types itself out: whole UTF-8 code points at a fixed pace per
// second, so a text in any script shows only complete characters at every
// step, and the pace is the same at any frame rate.
class TypingText {
public:
    static constexpr float kCodePointsPerSecond = 60.0f;

    explicit TypingText(std::string text) : m_text(std::move(text)), m_typing(!m_text.empty()) {}

    // Types the code points due after this much more time; true when more of
    // the text shows.
    bool advance(float seconds);
    // The whole text at once.
    void complete();

    bool isTyping() const { return m_typing; }
    // The leading part typed so far.
    std::string shown() const { return m_text.substr(0, m_shown); }
    const std::string& text() const { return m_text; }

private:
    std::string m_text;
    std::size_t m_shown = 0;
    float m_due = 0.0f;
    bool m_typing;
};

} // namespace zorva
