/*
 * Holds the table of factories and hooks that new worlds are built from. The global table is
 * either the installed one, borrowed by pointer and never owned here, or a function-local spare
 * made on first use. Installing swaps the pointer and resets the spare in place.
 */
#include "engine/world/WorldBuiltins.h"

#include "engine/world/TagComponentProcessor.h"
#include "engine/world/World.h"

namespace grelt {

namespace {

WorldBuiltins* g_installed = nullptr;

WorldBuiltins& spare() {
    static WorldBuiltins table = WorldBuiltins::withWorldParts();
    return table;
}

}  // namespace

WorldBuiltins WorldBuiltins::withWorldParts() {
    WorldBuiltins table;
    // World's constructor runs this factory, so the world passed in is still being built at that
    // point.
    table.setProcessor(BuiltinProcessor::Tags,
                       [](World& world) { return std::make_unique<TagComponentProcessor>(&world); });
    return table;
}

WorldBuiltins& WorldBuiltins::global() { return g_installed != nullptr ? *g_installed : spare(); }

void WorldBuiltins::install(WorldBuiltins* table) {
    g_installed = table;
    // Whatever was registered while no engine ran goes too.
    spare() = withWorldParts();
}

void WorldBuiltins::setProcessor(BuiltinProcessor slot, ProcessorFactory factory) {
    processors_[static_cast<std::size_t>(slot)] = std::move(factory);
}

const WorldBuiltins::ProcessorFactory& WorldBuiltins::processor(BuiltinProcessor slot) const {
    return processors_[static_cast<std::size_t>(slot)];
}

void WorldBuiltins::addLoader(Id typeName, LoaderFactory factory) {
    // The first registration wins: a later factory for the same name is dropped.
    for (const auto& entry : loaders_) {
        if (entry.first == typeName) {
            return;
        }
    }
    loaders_.emplace_back(typeName, std::move(factory));
}

}  // namespace grelt
