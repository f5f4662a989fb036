#pragma once

#include "SPK/Interpolator.h"

namespace SPK {

// Every particle is born with a value drawn uniformly in [min, max), which
// then stays unless a modifier changes it.
template <class T> class RandomInitializer : public Interpolator<T> {
public:
    RandomInitializer(const T& minValue, const T& maxValue) : min_(minValue), max_(maxValue) {}
    static Ref<RandomInitializer> create(const T& minValue, const T& maxValue) {
        return std::make_shared<RandomInitializer>(minValue, maxValue);
    }

    const T& getMinValue() const { return min_; }
    const T& getMaxValue() const { return max_; }

    bool isInitializer() const override { return true; }
    void birth(T& value, float*, Random& random) const override { value = ValueTraits<T>::random(min_, max_, random); }
    void interpolate(T&, float, const float*) const override {}

protected:
    Ref<SPKObject> cloneObject(CopyContext&) const override { return std::make_shared<RandomInitializer>(*this); }

private:
    T min_;
    T max_;
};

} // namespace SPK
