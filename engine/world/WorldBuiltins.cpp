#include "engine/world/WorldBuiltins.h"

#include "engine/world/TagComponentProcessor.h"
#include "engine/world/World.h"

namespace grelt {

WorldBuiltins& WorldBuiltins::global() {
    static WorldBuiltins table = [] {
        WorldBuiltins t;
        t.setProcessor(BuiltinProcessor::Tags,
                       [](World& world) { return std::make_unique<TagComponentProcessor>(&world); });
        return t;
    }();
    return table;
}

void WorldBuiltins::setProcessor(BuiltinProcessor slot, ProcessorFactory factory) {
    processors_[static_cast<std::size_t>(slot)] = std::move(factory);
}

const WorldBuiltins::ProcessorFactory& WorldBuiltins::processor(BuiltinProcessor slot) const {
    return processors_[static_cast<std::size_t>(slot)];
}

void WorldBuiltins::addLoader(Id typeName, LoaderFactory factory) {
    for (const auto& entry : loaders_) {
        if (entry.first == typeName) {
            return;
        }
    }
    loaders_.emplace_back(typeName, std::move(factory));
}

}  // namespace grelt
