#pragma once

#include <cstddef>
#include <vector>

#include "tb/TBAnimation.h"
#include "tb/TBWidgetSafePointer.h"

namespace tb {
class TBWidget;
}

namespace zorva {

// Brings reward lines in one after another: each fades in while its
// picture shrinks from large back to its place, and its sound follows a
// little later; once the last is in, the closing sound. Destroying the
// chain stops it and leaves every line fully visible.
class RectAnimationChain : public tb::TBAnimationListener {
public:
    static constexpr double kEntryMs = 250.0;
    static constexpr float kSoundDelay = 0.3f;

    // Every entry starts nearly transparent; the first comes in at once.
    explicit RectAnimationChain(const std::vector<tb::TBWidget*>& entries);
    ~RectAnimationChain() override;
    RectAnimationChain(const RectAnimationChain&) = delete;
    RectAnimationChain& operator=(const RectAnimationChain&) = delete;

    void OnAnimationStop(tb::TBAnimationObject* animation, bool aborted) override;

    // Every entry has come in.
    bool isDone() const { return m_current == nullptr && m_next >= m_entries.size(); }

private:
    void advance();

    std::vector<tb::TBWidgetSafePointer> m_entries;
    std::size_t m_next = 0;
    tb::TBAnimationObject* m_current = nullptr;
};

} // namespace zorva
