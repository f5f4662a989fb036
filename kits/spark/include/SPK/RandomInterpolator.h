/*
 * Blends a value between two end points that belong to each particle. The birth step draws both
 * and stores them in the particle's data, and later steps read them back, so that data must be
 * filled before any interpolation.
 */
#pragma once

#include "SPK/Interpolator.h"

namespace SPK {

// Like SimpleInterpolator, but each particle draws its own birth value in
// [minBirth, maxBirth] and death value in [minDeath, maxDeath] when it is born.
template <class T> class RandomInterpolator : public Interpolator<T> {
public:
    RandomInterpolator(const T& minBirth, const T& maxBirth, const T& minDeath, const T& maxDeath)
        : minBirth_(minBirth), maxBirth_(maxBirth), minDeath_(minDeath), maxDeath_(maxDeath) {}
    static Ref<RandomInterpolator> create(const T& minBirth, const T& maxBirth, const T& minDeath,
                                          const T& maxDeath) {
        return std::make_shared<RandomInterpolator>(minBirth, maxBirth, minDeath, maxDeath);
    }

    const T& getMinBirthValue() const { return minBirth_; }
    const T& getMaxBirthValue() const { return maxBirth_; }
    const T& getMinDeathValue() const { return minDeath_; }
    const T& getMaxDeathValue() const { return maxDeath_; }

    // Birth value first, death value after it: 2 floats for float, 8 for Color.
    std::size_t dataStride() const override { return 2 * ValueTraits<T>::components; }
    void birth(T& value, float* data, Random& random) const override {
        // Drawing birth before death fixes how the generator is consumed; swapping them changes
        // the results for a given seed.
        const T b = ValueTraits<T>::random(minBirth_, maxBirth_, random);
        const T d = ValueTraits<T>::random(minDeath_, maxDeath_, random);
        ValueTraits<T>::store(b, data);
        ValueTraits<T>::store(d, data + ValueTraits<T>::components);
        value = b;
    }
    void interpolate(T& value, float ratio, const float* data) const override {
        // The incoming value is ignored and overwritten. Stored ends 2 and 6 at ratio 0.25 give 2
        // + 4 * 0.25 = 3.
        value = ValueTraits<T>::lerp(ValueTraits<T>::load(data), ValueTraits<T>::load(data + ValueTraits<T>::components),
                                     ratio);
    }

protected:
    Ref<SPKObject> cloneObject(CopyContext&) const override { return std::make_shared<RandomInterpolator>(*this); }

private:
    T minBirth_, maxBirth_, minDeath_, maxDeath_;
};

} // namespace SPK
