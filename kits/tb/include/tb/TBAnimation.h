#pragma once
#include <vector>

#include "tb/TBTypedObject.h"

namespace tb {

class TBAnimationObject;

// 0 linear, 1 slow-down 1-(1-p)^3, 2 speed-up p^3, 3 smooth-step
// p^2(3-2p), 4 smooth p^3(6p^2-15p+10).
enum ANIMATION_CURVE {
    ANIMATION_CURVE_LINEAR = 0,
    ANIMATION_CURVE_SLOW_DOWN = 1,
    ANIMATION_CURVE_SPEED_UP = 2,
    ANIMATION_CURVE_BEZIER = 3,
    ANIMATION_CURVE_SMOOTH = 4
};

enum ANIMATION_TIME {
    ANIMATION_TIME_IMMEDIATELY,  // the clock starts when the animation is started
    ANIMATION_TIME_FIRST_UPDATE  // the clock starts at the first update
};

float tb_animation_curve(ANIMATION_CURVE curve, float progress);

class TBAnimationListener {
public:
    virtual ~TBAnimationListener() = default;
    virtual void OnAnimationStart(TBAnimationObject* obj) { (void)obj; }
    virtual void OnAnimationUpdate(TBAnimationObject* obj, float progress) { (void)obj; (void)progress; }
    virtual void OnAnimationStop(TBAnimationObject* obj, bool aborted) { (void)obj; (void)aborted; }
};

// An animation; owned by the animation manager while it runs, deleted when
// it ends or is aborted.
class TBAnimationObject : public TBTypedObject {
public:
    TBOBJECT_SUBCLASS(TBAnimationObject, TBTypedObject);
    ~TBAnimationObject() override = default;

    virtual void OnAnimationStart() {}
    // progress 0..1, already shaped by the curve.
    virtual void OnAnimationUpdate(float progress) { (void)progress; }
    virtual void OnAnimationStop(bool aborted) { (void)aborted; }

    void AddListener(TBAnimationListener* l);
    void RemoveListener(TBAnimationListener* l);
    bool IsAnimating() const { return animating_; }

    ANIMATION_CURVE animation_curve = ANIMATION_CURVE_SLOW_DOWN;
    double animation_start_time = 0;
    double animation_duration = 0;
    bool adjust_start_time = false;

private:
    friend class TBAnimationManager;
    void InvokeStart();
    void InvokeUpdate(float progress);
    void InvokeStop(bool aborted);
    std::vector<TBAnimationListener*> listeners_;
    bool animating_ = false;
};

// Runs animations against TBSystem's clock.
class TBAnimationManager {
public:
    // Advances every animation to now; finished ones stop and are deleted.
    static void Update();
    static bool HasAnimationsRunning();
    // Takes ownership.
    static void StartAnimation(TBAnimationObject* obj, ANIMATION_CURVE curve, double duration,
                               ANIMATION_TIME timing = ANIMATION_TIME_FIRST_UPDATE);
    // Stops it with aborted = true; deletes it when asked.
    static void AbortAnimation(TBAnimationObject* obj, bool delete_animation = true);
    // Every one, even where a listener of a stop runs out of memory.
    static void AbortAllAnimations();
    static bool IsAnimationRunning(const TBAnimationObject* obj);
    static const std::vector<TBAnimationObject*>& GetAnimations();
};

}  // namespace tb
