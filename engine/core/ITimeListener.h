#pragma once

namespace grelt {

// Per-frame callback registered with a TimeManager. Listeners read the frame
// time they need from the Timer. A listener must stay alive while registered.
class ITimeListener {
public:
    virtual ~ITimeListener() = default;
    virtual void onUpdate() = 0;
};

} // namespace grelt
