#pragma once

namespace os {

// Stand-in for the shared audio session: the desktop has no session to
// negotiate, so this only records what the game asked for. Interruptions do
// not happen here.
class AudioSession {
public:
    enum class Category { SoloAmbient, Ambient };

    static AudioSession& shared();

    // Both always succeed on the desktop.
    bool setCategory(Category category);
    bool setActive(bool active);

    Category category() const { return m_category; }
    bool isActive() const { return m_active; }

private:
    Category m_category = Category::SoloAmbient;
    bool m_active = false;
};

} // namespace os
