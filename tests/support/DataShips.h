#pragma once

// The ships the sample data places, for the tests that check every one of
// them: the data's files that place ships (the mission worlds and every
// entity file, sorted) and a way to put one file's ships into a harness's
// world. Paths are relative to the repository root, where ctest runs.

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Entity.h"
#include "engine/core/Id.h"
#include "engine/world/TagComponentProcessor.h"
#include "engine/world/WorldFileLoader.h"
#include "tests/support/GameplayHarness.h"

namespace zorva::test {

inline std::vector<std::string> shipPlacingFiles() {
    std::vector<std::string> files;
    for (const char* folder : {"data/worlds/missions", "data/entities", "data/entities/ships"}) {
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            const std::string extension = entry.path().extension().string();
            if (extension == ".world" || extension == ".entity") files.push_back(entry.path().generic_string());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

// The entities of the world that carry the tag, in the tag's order.
inline std::vector<grelt::Entity> taggedEntities(GameplayHarness& harness, grelt::Id tag) {
    const auto& tagged = harness.world().tags().getEntitiesWithTag(tag);
    return std::vector<grelt::Entity>(tagged.begin(), tagged.end());
}

// Loads the file and puts what it places into the harness's world (a world
// file's entities, or one entity of an entity file); the new entities that
// carry the tag. False in `loaded` when a world file does not apply.
inline std::vector<grelt::Entity> placeFromFile(GameplayHarness& harness, const std::string& file, grelt::Id tag,
                                                bool& loaded) {
    const std::vector<grelt::Entity> before = taggedEntities(harness, tag);
    harness.load({file});
    loaded = true;
    if (file.ends_with(".world")) {
        loaded = grelt::loadWorldFile(file, harness.world());
    } else {
        harness.spawnFile(file);
    }
    std::vector<grelt::Entity> placed;
    for (const grelt::Entity entity : taggedEntities(harness, tag)) {
        if (std::find(before.begin(), before.end(), entity) == before.end()) placed.push_back(entity);
    }
    return placed;
}

} // namespace zorva::test
