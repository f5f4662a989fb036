#include "game/ui/narrative/TypingText.h"

#include <algorithm>
#include <cmath>

namespace zorva {

namespace {

// Where the code point that starts at pos ends. A sequence that breaks off
// (a stray continuation byte, a lead byte without its followers) ends where
// it breaks, so damaged text still types through.
std::size_t nextCodePoint(const std::string& text, std::size_t pos) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    const std::size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3
                                             : (lead & 0xF8) == 0xF0   ? 4
                                                                       : 1;
    std::size_t end = pos + 1;
    while (end < pos + length && end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
    return end;
}

} // namespace

bool TypingText::advance(float seconds) {
    if (!m_typing || !(seconds > 0.0f)) return false;
    m_due += seconds * kCodePointsPerSecond;
    const float whole = std::floor(m_due);
    m_due -= whole;
    // No text has more code points than bytes.
    const auto steps = static_cast<std::size_t>(std::min(whole, static_cast<float>(m_text.size())));
    const std::size_t before = m_shown;
    for (std::size_t i = 0; i < steps && m_shown < m_text.size(); ++i) {
        m_shown = nextCodePoint(m_text, m_shown);
    }
    if (m_shown >= m_text.size()) complete();
    return m_shown != before;
}

void TypingText::complete() {
    m_shown = m_text.size();
    m_typing = false;
}

} // namespace zorva
