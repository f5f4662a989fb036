#pragma once
// Per-particle working data that a group keeps for one of its interpolators,
// modifiers or its renderer: a fixed number of floats per particle, kept in
// step with the particles (moved when a particle dies or the group sorts).

#include <cstddef>
#include <vector>

namespace SPK {

class DataSet {
public:
    explicit DataSet(std::size_t stride = 0) : stride_(stride) {}

    std::size_t getStride() const { return stride_; }
    bool isEmpty() const { return stride_ == 0; }

    float* at(std::size_t particle) { return stride_ ? values_.data() + particle * stride_ : nullptr; }
    const float* at(std::size_t particle) const { return stride_ ? values_.data() + particle * stride_ : nullptr; }

    // Group bookkeeping.
    void resize(std::size_t particles) { values_.resize(particles * stride_); }
    void moveParticle(std::size_t from, std::size_t to) {
        for (std::size_t k = 0; k < stride_; ++k) values_[to * stride_ + k] = values_[from * stride_ + k];
    }
    std::vector<float>& values() { return values_; }

private:
    std::size_t stride_;
    std::vector<float> values_;
};

} // namespace SPK
