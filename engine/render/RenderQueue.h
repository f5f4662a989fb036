#pragma once

#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/render/RenderOperation.h"
#include "engine/render/RenderPass.h"
#include "engine/world/Light.h"

namespace grelt {

class Camera;
class WorldBuiltins;

// The operations of one frame, filled by the world's components. Clearing
// keeps every list's storage, so a steady scene allocates nothing per frame.
class RenderQueue {
public:
    static constexpr int kLightCount = 2;

    RenderQueue();

    // Empties the five lists and resets both lights to the default light
    // (directional, intensity 0: black in shaders).
    void clear();
    // Transparent list back to front along the camera direction; 2D list by
    // z ascending. Neither sort is stable.
    void sort(const glm::vec3& cameraPosition, const glm::vec3& cameraDirection);
    void sort(const Camera& camera);

    // Into the list of the group: LIT lit, TRANSPARENT transparent, anything
    // else (NOT_LIT, UNDEFINED) not lit.
    void add(const RenderOperation& op, RenderPassGroup group);
    void addLit(const RenderOperation& op) { lit_.push_back(op); }
    void addNotLit(const RenderOperation& op) { notLit_.push_back(op); }
    void addTransparent(const RenderOperation& op) { transparent_.push_back(op); }
    void add2D(const RenderOperation& op) { twoD_.push_back(op); }
    void addDebug(const RenderOperation& op) { debug_.push_back(op); }

    const std::vector<RenderOperation>& lit() const { return lit_; }
    const std::vector<RenderOperation>& notLit() const { return notLit_; }
    const std::vector<RenderOperation>& transparent() const { return transparent_; }
    const std::vector<RenderOperation>& twoD() const { return twoD_; }
    const std::vector<RenderOperation>& debug() const { return debug_; }

    // Slots 0 and 1; other indices are ignored / give the default light.
    void setLight(int slot, const Light& light);
    const Light& getLight(int slot) const;

    // Makes every world built from these builtins copy its first two lights
    // into the queue's light slots.
    static void installLightWriter(WorldBuiltins& builtins);

private:
    void sortByKey(std::vector<RenderOperation>& ops);

    std::vector<RenderOperation> lit_;
    std::vector<RenderOperation> notLit_;
    std::vector<RenderOperation> transparent_;
    std::vector<RenderOperation> twoD_;
    std::vector<RenderOperation> debug_;
    Light lights_[kLightCount];
    // Sorting scratch, kept across frames.
    std::vector<std::pair<float, std::uint32_t>> keys_;
    std::vector<RenderOperation> scratch_;
};

}  // namespace grelt
