/*
 * Gives a particle value that moves linearly between two constants. birth writes the first one and
 * interpolate rebuilds the value from the ratio alone, so neither touches per-particle data.
 */
#pragma once

#include "SPK/Interpolator.h"

namespace SPK {

// Straight line from the birth value (ratio 0) to the death value (ratio 1).
template <class T> class SimpleInterpolator : public Interpolator<T> {
public:
    SimpleInterpolator(const T& birthValue, const T& deathValue) : birth_(birthValue), death_(deathValue) {}
    static Ref<SimpleInterpolator> create(const T& birthValue, const T& deathValue) {
        return std::make_shared<SimpleInterpolator>(birthValue, deathValue);
    }

    void setValues(const T& birthValue, const T& deathValue) {
        birth_ = birthValue;
        death_ = deathValue;
    }
    const T& getBirthValue() const { return birth_; }
    const T& getDeathValue() const { return death_; }

    void birth(T& value, float*, Random&) const override { value = birth_; }
    void interpolate(T& value, float ratio, const float*) const override {
        // The previous value is not read, so uneven steps build up no error; with floats 2 and 6,
        // a ratio of 0.25 gives 3.
        value = ValueTraits<T>::lerp(birth_, death_, ratio);
    }

protected:
    Ref<SPKObject> cloneObject(CopyContext&) const override { return std::make_shared<SimpleInterpolator>(*this); }

private:
    T birth_;
    T death_;
};

} // namespace SPK
