#pragma once

#include "SPK/Interpolator.h"

namespace SPK {

// Every particle is born with the same value, which then stays unless a
// modifier changes it.
template <class T> class DefaultInitializer : public Interpolator<T> {
public:
    explicit DefaultInitializer(const T& value) : value_(value) {}
    static Ref<DefaultInitializer> create(const T& value) { return std::make_shared<DefaultInitializer>(value); }

    void setDefaultValue(const T& value) { value_ = value; }
    const T& getDefaultValue() const { return value_; }

    bool isInitializer() const override { return true; }
    void birth(T& value, float*, Random&) const override { value = value_; }
    void interpolate(T&, float, const float*) const override {}

protected:
    Ref<SPKObject> cloneObject(CopyContext&) const override { return std::make_shared<DefaultInitializer>(*this); }

private:
    T value_;
};

} // namespace SPK
