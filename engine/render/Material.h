#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Id.h"
#include "engine/render/RenderPass.h"

namespace grelt {

// A named list of passes in drawing order.
struct Technique {
    Id name;
    std::vector<RenderPass> passes;
};

// A named list of techniques with one current technique; -1 (or any index
// outside the list) means none, which makes a mesh part invisible.
class Material {
public:
    Material() = default;
    explicit Material(std::string name) : name_(std::move(name)) {}

    // Copies the technique in unless one with the same name is already there.
    void appendTechnique(const Technique& technique);
    // The first technique with that name becomes current; no match changes
    // nothing.
    void setCurrentTechnique(Id name);
    void setCurrentTechniqueIndex(std::int32_t index) { current_ = index; }
    // Null when the current index is negative or not below the count.
    Technique* getCurrentTechnique();
    const Technique* getCurrentTechnique() const;

    const std::string& getName() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    std::vector<Technique>& techniques() { return techniques_; }
    const std::vector<Technique>& techniques() const { return techniques_; }
    std::int32_t getCurrentTechniqueIndex() const { return current_; }

private:
    std::string name_;
    std::vector<Technique> techniques_;
    std::int32_t current_ = -1;
};

}  // namespace grelt
