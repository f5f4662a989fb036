#pragma once

#include "SPK/Interpolator.h"

#include <algorithm>
#include <vector>

namespace SPK {

// A piecewise linear curve over the life ratio. Each entry holds x and two
// values y0, y1: every particle draws a blend factor b in [0, 1] at birth
// and follows the curve y0 + (y1 - y0) * b (entries with y0 == y1 give the
// same curve to every particle).
//
// Entries are kept in ascending x; entries with equal x keep the order they
// were added in, so two entries at one x make a jump from the first value to
// the last. Before the first entry the curve holds the first value, after
// the last entry the last value; an empty graph leaves the value unchanged.
template <class T> class GraphInterpolator : public Interpolator<T> {
public:
    struct Entry {
        float x;
        T y0;
        T y1;
    };

    GraphInterpolator() = default;
    static Ref<GraphInterpolator> create() { return std::make_shared<GraphInterpolator>(); }

    void addEntry(float x, const T& y) { addEntry(x, y, y); }
    void addEntry(float x, const T& y0, const T& y1) {
        auto at = std::upper_bound(entries_.begin(), entries_.end(), x,
                                   [](float value, const Entry& e) { return value < e.x; });
        entries_.insert(at, Entry{x, y0, y1});
    }
    void clearEntries() { entries_.clear(); }
    const std::vector<Entry>& getEntries() const { return entries_; }

    std::size_t dataStride() const override { return 1; }
    void birth(T& value, float* data, Random& random) const override {
        data[0] = random.uniform();
        interpolate(value, 0.0f, data);
    }
    void interpolate(T& value, float ratio, const float* data) const override {
        if (entries_.empty()) return;
        const float blend = data ? data[0] : 0.0f;
        auto after = std::upper_bound(entries_.begin(), entries_.end(), ratio,
                                      [](float value, const Entry& e) { return value < e.x; });
        if (after == entries_.begin()) {
            value = at(*after, blend);
            return;
        }
        const Entry& before = *(after - 1);
        if (after == entries_.end()) {
            value = at(before, blend);
            return;
        }
        const float span = after->x - before.x;
        const float t = span > 0.0f ? (ratio - before.x) / span : 1.0f;
        value = ValueTraits<T>::lerp(at(before, blend), at(*after, blend), t);
    }

protected:
    Ref<SPKObject> cloneObject(CopyContext&) const override { return std::make_shared<GraphInterpolator>(*this); }

private:
    static T at(const Entry& e, float blend) { return ValueTraits<T>::lerp(e.y0, e.y1, blend); }

    std::vector<Entry> entries_;
};

} // namespace SPK
