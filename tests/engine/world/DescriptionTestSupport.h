#pragma once

#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <json/reader.h>
#include <json/value.h>

#include "engine/resources/ResourceManager.h"
#include "engine/scene/SceneComponents.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/world/DescriptionLoaders.h"
#include "engine/world/TagComponentProcessor.h"
#include "engine/world/World.h"
#include "engine/world/WorldBuiltins.h"

namespace grelt::test {

inline Json::Value parseJson(const std::string& text) {
    Json::Value value;
    Json::CharReaderBuilder builder;
    std::string errors;
    std::istringstream in(text);
    EXPECT_TRUE(Json::parseFromStream(builder, in, &value, &errors)) << errors;
    return value;
}

// What a game world has of the engine: scene graph, camera, tags and the
// description loaders, with descriptions looked up in `manager` (or the
// installed one when null).
inline WorldBuiltins descriptionBuiltins(const ResourceManager* manager = nullptr) {
    WorldBuiltins builtins;
    registerSceneComponents(builtins);
    builtins.setProcessor(BuiltinProcessor::Tags,
                          [](World& world) { return std::make_unique<TagComponentProcessor>(&world); });
    registerDescriptionLoaders(builtins, manager);
    return builtins;
}

} // namespace grelt::test
