/*
 * Keeps a material's techniques and which of them is current. The choice is stored as an index,
 * not a pointer, so it stays valid when appendTechnique makes the vector move its elements;
 * pointers from getCurrentTechnique do not.
 */
#include "engine/render/Material.h"

namespace grelt {

void Material::appendTechnique(const Technique& technique) {
    for (const Technique& existing : techniques_) {
        if (existing.name == technique.name) {
            return;
        }
    }
    techniques_.push_back(technique);
}

void Material::setCurrentTechnique(Id name) {
    for (std::size_t i = 0; i < techniques_.size(); ++i) {
        if (techniques_[i].name == name) {
            current_ = static_cast<std::int32_t>(i);
            return;
        }
    }
}

Technique* Material::getCurrentTechnique() {
    if (current_ < 0 || static_cast<std::size_t>(current_) >= techniques_.size()) {
        return nullptr;
    }
    return &techniques_[static_cast<std::size_t>(current_)];
}

const Technique* Material::getCurrentTechnique() const {
    // Casting const away is harmless, as the other overload only reads and the result is const
    // again.
    return const_cast<Material*>(this)->getCurrentTechnique();
}

}  // namespace grelt
