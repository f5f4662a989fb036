#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Id.h"
#include "engine/world/EntityComponentLoader.h"
#include "engine/world/EntityComponentProcessor.h"

namespace Json {
class Value;
}

namespace grelt {

class Camera;
class World;
struct Light;

// The world's six built-in processors, in the world's built-in order: the
// order of drawing and of removing a destroyed entity's components.
enum class BuiltinProcessor : std::uint8_t {
    StaticMesh,
    ParticleSystem,
    Physics,
    SceneGraph,
    Sprite2D,
    Tags,
};
inline constexpr std::size_t kBuiltinProcessorCount = 6;

// What every new world is built with. Most built-in processors live in
// libraries above the world (scene, particles, physics), so instead of the
// world naming them, each library registers its part in the running engine's
// table once at start-up:
//
//   grelt::registerSceneComponents(grelt::WorldBuiltins::global());   // engine/scene
//
// A library that brings a new built-in processor adds one setProcessor call
// (and one addLoader call for its component type) to its own registration
// function; World itself does not change. Tests build their own table and
// pass it to World's constructor.
//
// The scene-graph slot must hold an EntityHierarchy for entities to get
// scene-graph records and for destroyWithChildren to reach children.
class WorldBuiltins {
public:
    using ProcessorFactory = std::function<std::unique_ptr<EntityComponentProcessor>(World&)>;
    using CameraFactory = std::function<std::shared_ptr<Camera>()>;
    using LoaderFactory = std::function<std::unique_ptr<EntityComponentLoader>()>;
    // Copies a world light into render-queue light slot 0 or 1.
    using LightWriter = std::function<void(RenderQueue&, int slot, const Light&)>;
    // The parsed description of a loaded ".entity" resource, or null.
    using DescriptionLookup = std::function<const Json::Value*(const std::string& path)>;
    // The game frame time in seconds, for the world time manager.
    using FrameTime = std::function<float()>;

    // The table every default-constructed world uses: the running engine's,
    // which the engine installs at start and takes away at stop, so nothing
    // registered with one engine outlives it. While no table is installed,
    // a spare one with this library's own part (the tag processor), made
    // afresh at every install. Main thread only.
    static WorldBuiltins& global();
    // Null takes the installed table away. The table must outlive its install.
    static void install(WorldBuiltins* table);
    // A table with this library's own part: the tag processor.
    static WorldBuiltins withWorldParts();

    // An empty table: no processors, no camera, frame time 0.
    WorldBuiltins() = default;

    void setProcessor(BuiltinProcessor slot, ProcessorFactory factory);
    const ProcessorFactory& processor(BuiltinProcessor slot) const;

    void setCameraFactory(CameraFactory factory) { camera_ = std::move(factory); }
    const CameraFactory& cameraFactory() const { return camera_; }

    // A name registered twice keeps its first loader, as the world's own
    // registry does.
    void addLoader(Id typeName, LoaderFactory factory);
    const std::vector<std::pair<Id, LoaderFactory>>& loaders() const { return loaders_; }

    void setLightWriter(LightWriter writer) { lightWriter_ = std::move(writer); }
    const LightWriter& lightWriter() const { return lightWriter_; }

    void setDescriptionLookup(DescriptionLookup lookup) { lookup_ = std::move(lookup); }
    const DescriptionLookup& descriptionLookup() const { return lookup_; }

    void setFrameTime(FrameTime frameTime) { frameTime_ = std::move(frameTime); }
    const FrameTime& frameTime() const { return frameTime_; }

private:
    std::array<ProcessorFactory, kBuiltinProcessorCount> processors_;
    CameraFactory camera_;
    std::vector<std::pair<Id, LoaderFactory>> loaders_;
    LightWriter lightWriter_;
    DescriptionLookup lookup_;
    FrameTime frameTime_;
};

}  // namespace grelt
