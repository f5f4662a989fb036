/*
 * Pairs each running animation with a listener owned by the register's list. When an animation
 * stops, its listener unhooks itself and has the register delete it; stopAll aborts the animations
 * and lets that same path empty the list.
 */
#include "game/ui/common/UiAnimationRegister.h"

namespace zorva {

UiAnimationRegister::Listener::Listener(UiAnimationRegister& owner, tb::TBAnimationObject* animation)
    : m_owner(owner), m_animation(animation) {}

void UiAnimationRegister::Listener::OnAnimationStop(tb::TBAnimationObject* animation, bool /*aborted*/) {
    animation->RemoveListener(this);
    m_owner.remove(this);  // deletes this listener: nothing may follow
}

UiAnimationRegister::~UiAnimationRegister() { stopAll(); }

void UiAnimationRegister::add(tb::TBAnimationObject* animation) {
    // An animation that is not running would not report a stop, and its entry would stay behind.
    if (animation == nullptr || !tb::TBAnimationManager::IsAnimationRunning(animation)) return;
    auto listener = std::make_unique<Listener>(*this, animation);
    animation->AddListener(listener.get());
    m_listeners.push_front(std::move(listener));
    ++m_count;
}

void UiAnimationRegister::stopAll() {
    // Takes the front afresh each round, because the abort erases entries while the loop runs.
    while (!m_listeners.empty()) {
        Listener* first = m_listeners.front().get();
        tb::TBAnimationObject* animation = first->getAnimation();
        if (tb::TBAnimationManager::IsAnimationRunning(animation)) {
            // Its stop removes the entry.
            tb::TBAnimationManager::AbortAnimation(animation);
        } else {
            remove(first);
        }
    }
}

void UiAnimationRegister::remove(Listener* listener) {
    for (auto it = m_listeners.begin(); it != m_listeners.end(); ++it) {
        if (it->get() == listener) {
            // Erasing destroys the listener too, so the pointer passed in is dangling from here
            // on.
            m_listeners.erase(it);
            --m_count;
            return;
        }
    }
}

} // namespace zorva
