#pragma once

#include <list>
#include <memory>

#include "tb/TBAnimation.h"

namespace zorva {

// Keeps track of running animations so a screen can stop a set of them at
// once (stopAll, or its destruction). An entry leaves when its animation
// stops or is aborted.
class UiAnimationRegister {
public:
    class Listener : public tb::TBAnimationListener {
    public:
        Listener(UiAnimationRegister& owner, tb::TBAnimationObject* animation);
        void OnAnimationStop(tb::TBAnimationObject* animation, bool aborted) override;
        tb::TBAnimationObject* getAnimation() const { return m_animation; }

    private:
        UiAnimationRegister& m_owner;
        tb::TBAnimationObject* m_animation;
    };

    UiAnimationRegister() = default;
    ~UiAnimationRegister();
    UiAnimationRegister(const UiAnimationRegister&) = delete;
    UiAnimationRegister& operator=(const UiAnimationRegister&) = delete;

    void add(tb::TBAnimationObject* animation);
    void stopAll();
    int getCount() const { return m_count; }

private:
    void remove(Listener* listener);

    std::list<std::unique_ptr<Listener>> m_listeners;
    int m_count = 0;
};

} // namespace zorva
