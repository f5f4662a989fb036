/*
 * Collects a frame's draw operations in separate lists, along with two lights, and orders the
 * lists whose drawing order matters. Sorting builds one key and index pair per operation, sorts
 * the pairs, then rebuilds the list from them. The key and scratch vectors are shared by both
 * sorts, so the lists are handled one after the other.
 */
#include "engine/render/RenderQueue.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/scene/Camera.h"
#include "engine/world/WorldBuiltins.h"

namespace grelt {

RenderQueue::RenderQueue() { clear(); }

void RenderQueue::clear() {
    lit_.clear();
    notLit_.clear();
    transparent_.clear();
    twoD_.clear();
    debug_.clear();
    // Without this reset, a slot not written in the next frame would keep the previous frame's
    // light.
    for (Light& light : lights_) {
        light = Light();
    }
}

void RenderQueue::add(const RenderOperation& op, RenderPassGroup group) {
    switch (group) {
        case RenderPassGroup::LIT: lit_.push_back(op); break;
        case RenderPassGroup::TRANSPARENT: transparent_.push_back(op); break;
        default: notLit_.push_back(op); break;
    }
}

void RenderQueue::setLight(int slot, const Light& light) {
    if (slot >= 0 && slot < kLightCount) {
        lights_[slot] = light;
    }
}

const Light& RenderQueue::getLight(int slot) const {
    static const Light kDefault;
    return slot >= 0 && slot < kLightCount ? lights_[slot] : kDefault;
}

// Sorts ops by the keys already in keys_ (ascending). Keys are computed once
// per operation, and a NaN key (degenerate transform) is made comparable so
// the sort's ordering contract holds.
void RenderQueue::sortByKey(std::vector<RenderOperation>& ops) {
    for (auto& key : keys_) {
        if (std::isnan(key.first)) {
            // Negative infinity sorts first, so such an operation counts as the farthest
            // transparent one or the lowest 2D one.
            key.first = -std::numeric_limits<float>::infinity();
        }
    }
    std::sort(keys_.begin(), keys_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    scratch_.clear();
    for (const auto& key : keys_) {
        scratch_.push_back(ops[key.second]);
    }
    // The swap hands the old list's storage to scratch_, so both blocks are reused by later sorts.
    ops.swap(scratch_);
}

void RenderQueue::sort(const glm::vec3& cameraPosition, const glm::vec3& cameraDirection) {
    if (transparent_.size() > 1) {
        keys_.clear();
        for (std::uint32_t i = 0; i < transparent_.size(); ++i) {
            // The fourth column holds the translation. With the camera at the origin looking along
            // -z, objects at z -10 and -2 get keys -10 and -2, so the farther one comes first.
            const glm::vec3 position(transparent_[i].worldTransform[3]);
            // Negated so that ascending order puts the farthest first.
            keys_.emplace_back(-glm::dot(cameraDirection, position - cameraPosition), i);
        }
        sortByKey(transparent_);
    }
    if (twoD_.size() > 1) {
        keys_.clear();
        for (std::uint32_t i = 0; i < twoD_.size(); ++i) {
            keys_.emplace_back(twoD_[i].z, i);
        }
        sortByKey(twoD_);
    }
}

void RenderQueue::sort(const Camera& camera) { sort(camera.getPosition(), camera.getDir()); }

// The lambda captures nothing and writes to the queue it is handed, so the builtins hold no
// reference to a particular queue.
void RenderQueue::installLightWriter(WorldBuiltins& builtins) {
    builtins.setLightWriter([](RenderQueue& queue, int slot, const Light& light) { queue.setLight(slot, light); });
}

}  // namespace grelt
