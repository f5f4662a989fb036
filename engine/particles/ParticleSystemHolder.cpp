/*
 * Turns a ".vfx" JSON document into a particle system that entities can copy. The texture paths
 * are listed first as dependencies, decoding parses and keeps the document, createResource()
 * builds the system from it, and decodeCleanup() drops the document. Small readers replace missing
 * or unusable values with defaults, and the build functions return null for parts they do not
 * recognise. buildSystem() leaves such parts out and fails only when no group remains. The
 * finished system sits behind an atomic pointer, which the holder owns.
 */
#include "engine/particles/ParticleSystemHolder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include <json/value.h>

#include "SPK/SPK.h"
#include "engine/particles/QuadParticleSystemRenderer.h"
#include "engine/resources/JsonFileReader.h"
#include "engine/resources/ResourceManager.h"
#include "engine/resources/TextureHolder.h"

namespace grelt {

namespace {

// Readers that never throw: a key of the wrong type reads as absent.
const Json::Value* member(const Json::Value& object, const char* key) {
    // Checked first because looking up a key in a JSON value that is neither an object nor null is
    // an error in the library.
    if (!object.isObject()) {
        return nullptr;
    }
    // find() does not insert the key, unlike operator[] on a mutable value. An explicit null in
    // the file counts as absent.
    const Json::Value* value = object.find(key, key + std::char_traits<char>::length(key));
    return (value != nullptr && !value->isNull()) ? value : nullptr;
}

float readFloat(const Json::Value& object, const char* key, float fallback) {
    const Json::Value* value = member(object, key);
    if (value == nullptr || !value->isNumeric()) {
        return fallback;
    }
    const double d = value->asDouble();
    // The range is tested as a double, before narrowing: 1e39 is finite as a double but does not
    // fit a float, so it gives the fallback.
    return std::isfinite(d) && std::abs(d) <= std::numeric_limits<float>::max() ? static_cast<float>(d) : fallback;
}

int readInt(const Json::Value& object, const char* key, int fallback) {
    const Json::Value* value = member(object, key);
    if (value == nullptr || !value->isNumeric()) {
        return fallback;
    }
    const double d = value->asDouble();
    // Converting an out-of-range or non-finite double to int is undefined, so such values are
    // turned away before the cast.
    if (!std::isfinite(d) || d < std::numeric_limits<int>::min() || d > std::numeric_limits<int>::max()) {
        return fallback;
    }
    // Fractions are cut toward zero: 2.9 gives 2 and -2.9 gives -2.
    return static_cast<int>(d);
}

bool readBool(const Json::Value& object, const char* key, bool fallback) {
    const Json::Value* value = member(object, key);
    // Only true and false count; a number such as 1 gives the fallback.
    return (value != nullptr && value->isBool()) ? value->asBool() : fallback;
}

// Lets a caller tell an absent string from one that is present. The result points into the
// caller's storage, so it is valid only as long as that is; on null the storage is left untouched.
const std::string* readStringPtr(const Json::Value& object, const char* key, std::string& storage) {
    const Json::Value* value = member(object, key);
    if (value == nullptr || !value->isString()) {
        return nullptr;
    }
    storage = value->asString();
    return &storage;
}

std::string readString(const Json::Value& object, const char* key, const std::string& fallback) {
    std::string storage;
    const std::string* text = readStringPtr(object, key, storage);
    return text != nullptr ? *text : fallback;
}

// Callers make sure the value is an array. An index past the end, a non-number or a value too big
// for a float reads as 0.
float element(const Json::Value& array, Json::ArrayIndex index) {
    if (index >= array.size() || !array[index].isNumeric()) {
        return 0.0f;
    }
    const double d = array[index].asDouble();
    return std::isfinite(d) && std::abs(d) <= std::numeric_limits<float>::max() ? static_cast<float>(d) : 0.0f;
}

// The fallback stands in for a missing or non-array value as a whole, not for single elements: [2]
// reads as (2, 0, 0) whatever the fallback is.
SPK::Vector3D readVec3(const Json::Value& object, const char* key, const SPK::Vector3D& fallback) {
    const Json::Value* value = member(object, key);
    if (value == nullptr || !value->isArray()) {
        return fallback;
    }
    return {element(*value, 0), element(*value, 1), element(*value, 2)};
}

// 0..1 to a byte: truncated toward zero, low 8 bits kept (1.0 -> 255, 0.5 -> 127).
std::uint8_t toByte(float component) {
    const double scaled = static_cast<double>(component) * 255.0;
    // The bound keeps the cast to a 64-bit integer defined; infinities, NaN and huge values become
    // 0.
    if (!std::isfinite(scaled) || std::abs(scaled) > 9.0e15) {
        return 0;
    }
    // Values outside 0..1 wrap rather than saturate: 1.5 scales to 382 and gives 126, and -0.5
    // scales to -127 and gives 129.
    return static_cast<std::uint8_t>(static_cast<std::int64_t>(scaled) & 0xFF);
}

SPK::Color readColor(const Json::Value& object, const char* key) {
    // A missing color is opaque black, but an array of three elements has its missing fourth read
    // as 0, so [1, 1, 1] is white with alpha 0.
    const glm::vec4 c = ParticleSystemHolder::readVec4(object, key, glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
    return {toByte(c.r), toByte(c.g), toByte(c.b), toByte(c.a)};
}

// Each shape reads only its own keys, with defaults that give a unit-sized shape. An unknown type
// gives null, and buildEmitter() then drops the emitter.
SPK::Ref<SPK::Zone> buildZone(const Json::Value& zone) {
    const std::string type = readString(zone, "type", "");
    const SPK::Vector3D position = readVec3(zone, "position", SPK::Vector3D(0.0f));
    if (type == "Point") {
        return SPK::Point::create(position);
    }
    if (type == "Box") {
        return SPK::Box::create(position, readVec3(zone, "dimension", SPK::Vector3D(1.0f)),
                                readVec3(zone, "front", {0.0f, 0.0f, 1.0f}), readVec3(zone, "up", {0.0f, 1.0f, 0.0f}));
    }
    if (type == "Cylinder") {
        return SPK::Cylinder::create(position, readVec3(zone, "axis", {0.0f, 1.0f, 0.0f}),
                                     readFloat(zone, "radius", 1.0f), readFloat(zone, "height", 1.0f));
    }
    if (type == "Plane") {
        return SPK::Plane::create(position, readVec3(zone, "normal", {0.0f, 1.0f, 0.0f}));
    }
    if (type == "Ring") {
        return SPK::Ring::create(position, readVec3(zone, "normal", {0.0f, 1.0f, 0.0f}),
                                 readFloat(zone, "minRadius", 0.0f), readFloat(zone, "maxRadius", 1.0f));
    }
    if (type == "Sphere") {
        return SPK::Sphere::create(position, readFloat(zone, "radius", 1.0f));
    }
    return nullptr;
}

// Pi / 180, so 90 degrees become about 1.5708 radians.
constexpr float kDegreesToRadians = 0.017453292f;

// Gives null when the zone or the type is missing or unknown; buildSystem() skips such emitters
// and goes on with the rest.
SPK::Ref<SPK::Emitter> buildEmitter(const Json::Value& entry) {
    const Json::Value* zoneValue = member(entry, "Zone");
    std::string type;
    if (zoneValue == nullptr || readStringPtr(entry, "type", type) == nullptr) {
        return nullptr;
    }
    SPK::Ref<SPK::Zone> zone = buildZone(*zoneValue);
    if (!zone) {
        return nullptr;
    }
    // Built as the kit's default emitter (infinite tank, flow 1, force 1),
    // then set from the file.
    SPK::Ref<SPK::Emitter> emitter;
    if (type == "Random") {
        emitter = SPK::RandomEmitter::create(nullptr, true, -1, 1.0f, 1.0f, 1.0f);
    } else if (type == "Straight") {
        emitter = SPK::StraightEmitter::create(readVec3(entry, "direction", {0.0f, 0.0f, -1.0f}), nullptr, true, -1,
                                               1.0f, 1.0f, 1.0f);
    } else if (type == "Static") {
        emitter = SPK::StaticEmitter::create(nullptr, true, -1, 1.0f, 1.0f, 1.0f);
    } else if (type == "Spheric") {
        // The file holds both angles in degrees, while the kit takes radians.
        emitter = SPK::SphericEmitter::create(readVec3(entry, "direction", {0.0f, 0.0f, -1.0f}),
                                              readFloat(entry, "angleA", 0.0f) * kDegreesToRadians,
                                              readFloat(entry, "angleB", 0.0f) * kDegreesToRadians, nullptr, true,
                                              -1, 1.0f, 1.0f, 1.0f);
    } else if (type == "Normal") {
        emitter = SPK::NormalEmitter::create(nullptr, readBool(entry, "inverted", false), nullptr, true, -1, 1.0f,
                                             1.0f, 1.0f);
    } else {
        return nullptr;
    }
    const int tank = readInt(entry, "tank", -1);
    // The same value is passed as minimum and maximum, so the tank size is fixed and not drawn at
    // random.
    emitter->setTank(tank, tank);
    // An absent flow or force sets 0 here, replacing the 1 used at creation.
    emitter->setFlow(readFloat(entry, "flow", 0.0f));
    emitter->setForce(readFloat(entry, "minForce", 0.0f), readFloat(entry, "maxForce", 0.0f));
    // The kit's flag means "fill the whole zone", the opposite of the file's key, hence the
    // negation. Without the key, particles are born anywhere inside the zone.
    emitter->setZone(zone, !readBool(entry, "generateOnZoneBorders", false));
    return emitter;
}

// Maps the file's orientation names to the kit's presets. The match is exact and case-sensitive,
// and -1 marks an unknown name.
int orientationCode(const std::string& name) {
    static const std::pair<const char*, int> kPresets[] = {
        {"camera_plane_aligned", SPK::CAMERA_PLANE_ALIGNED}, {"camera_point_aligned", SPK::CAMERA_POINT_ALIGNED},
        {"direction_aligned", SPK::DIRECTION_ALIGNED},       {"around_axis", SPK::AROUND_AXIS},
        {"towards_point", SPK::TOWARDS_POINT},               {"fixed_orientation", SPK::FIXED_ORIENTATION},
    };
    for (const auto& [presetName, code] : kPresets) {
        if (name == presetName) {
            return code;
        }
    }
    return -1;
}

// Null means that the type or the data is unusable; the caller then leaves the group's color
// interpolator alone.
SPK::Ref<SPK::Interpolator<SPK::Color>> buildColorInterpolator(const Json::Value& object) {
    const Json::Value* data = member(object, "data");
    std::string type;
    if (data == nullptr || readStringPtr(object, "type", type) == nullptr) {
        return nullptr;
    }
    if (type == "simple") {
        return SPK::SimpleInterpolator<SPK::Color>::create(readColor(*data, "birth"), readColor(*data, "death"));
    }
    if (type == "graph") {
        if (!data->isArray()) {
            return nullptr;
        }
        auto graph = SPK::GraphInterpolator<SPK::Color>::create();
        for (const Json::Value& entry : *data) {
            // An entry lacking "x" is added at 0, and one lacking "y" gets opaque black; entries
            // are not rejected.
            graph->addEntry(readFloat(entry, "x", 0.0f), readColor(entry, "y"));
        }
        return graph;
    }
    if (type == "defaultInitializer") {
        return SPK::DefaultInitializer<SPK::Color>::create(readColor(*data, "value"));
    }
    return nullptr;
}

// Takes the same "type" and "data" layout as the color version and adds two random kinds. An
// unknown type, or a graph whose data is not an array, gives null.
SPK::Ref<SPK::Interpolator<float>> buildParamInterpolator(const Json::Value& object) {
    const Json::Value* data = member(object, "data");
    std::string type;
    if (data == nullptr || readStringPtr(object, "type", type) == nullptr) {
        return nullptr;
    }
    if (type == "simple") {
        return SPK::SimpleInterpolator<float>::create(readFloat(*data, "birth", 0.0f), readFloat(*data, "death", 0.0f));
    }
    if (type == "random") {
        // Birth and death are [min, max] pairs read through the three-element reader, whose third
        // value is ignored. A birth of [1, 2] starts each particle between 1 and 2; a plain number
        // instead of an array reads as 0 for both ends.
        const SPK::Vector3D birth = readVec3(*data, "birth", SPK::Vector3D(0.0f));
        const SPK::Vector3D death = readVec3(*data, "death", SPK::Vector3D(0.0f));
        return SPK::RandomInterpolator<float>::create(birth.x, birth.y, death.x, death.y);
    }
    if (type == "graph") {
        if (!data->isArray()) {
            return nullptr;
        }
        auto graph = SPK::GraphInterpolator<float>::create();
        for (const Json::Value& entry : *data) {
            graph->addEntry(readFloat(entry, "x", 0.0f), readFloat(entry, "y", 0.0f));
        }
        return graph;
    }
    if (type == "defaultInitializer") {
        return SPK::DefaultInitializer<float>::create(readFloat(*data, "value", 0.0f));
    }
    if (type == "randomInitializer") {
        // One value is drawn per particle at birth from this range.
        return SPK::RandomInitializer<float>::create(readFloat(*data, "minValue", 0.0f),
                                                     readFloat(*data, "maxValue", 0.0f));
    }
    return nullptr;
}

// Writes param only when it returns true, so callers must check the result before using it.
bool paramOf(const std::string& name, SPK::Param& param) {
    static const std::pair<const char*, SPK::Param> kParams[] = {
        {"scale", SPK::PARAM_SCALE},
        {"mass", SPK::PARAM_MASS},
        {"angle", SPK::PARAM_ANGLE},
        {"texture_index", SPK::PARAM_TEXTURE_INDEX},
        {"rotation_speed", SPK::PARAM_ROTATION_SPEED},
    };
    for (const auto& [paramName, value] : kParams) {
        if (name == paramName) {
            param = value;
            return true;
        }
    }
    return false;
}

// Builds one modifier from its type and own keys. Unknown types give null, which the caller skips.
SPK::Ref<SPK::Modifier> buildModifier(const Json::Value& object) {
    const std::string type = readString(object, "type", "");
    if (type == "gravity") {
        return SPK::Gravity::create(readVec3(object, "value", SPK::Vector3D(0.0f)));
    }
    if (type == "friction") {
        return SPK::Friction::create(readFloat(object, "value", 0.0f));
    }
    if (type == "point_mass") {
        return SPK::PointMass::create(readVec3(object, "position", SPK::Vector3D(0.0f)),
                                      readFloat(object, "mass", 1.0f), readFloat(object, "offset", 0.01f));
    }
    if (type == "rotator") {
        return SPK::Rotator::create();
    }
    if (type == "random_force") {
        return SPK::RandomForce::create(readVec3(object, "minForce", SPK::Vector3D(0.0f)),
                                        readVec3(object, "maxForce", SPK::Vector3D(0.0f)),
                                        readFloat(object, "minPeriod", 1.0f), readFloat(object, "maxPeriod", 1.0f));
    }
    return nullptr;
}

} // namespace

ParticleSystemHolder::ParticleSystemHolder(ResourceManager& resources, RenderManager& render)
    : resources_(resources), render_(render) {}

// Taking the pointer out and deleting it is harmless when no system was created, as deleting null
// does nothing.
ParticleSystemHolder::~ParticleSystemHolder() { delete system_.exchange(nullptr); }

// Follows the same rule as readVec3(): the fallback applies only to a missing or non-array value,
// and absent elements read as 0.
glm::vec4 ParticleSystemHolder::readVec4(const Json::Value& object, const char* key, const glm::vec4& fallback) {
    const Json::Value* value = member(object, key);
    if (value == nullptr || !value->isArray()) {
        return fallback;
    }
    return {element(*value, 0), element(*value, 1), element(*value, 2), element(*value, 3)};
}

// Reads the same "groups", "Renderer" and "texture" keys as buildSystem(), so a change to the
// layout must be made in both. A texture used by two groups is listed twice.
void ParticleSystemHolder::collectDependencies(const Json::Value& document, std::vector<std::string>& dependencies) {
    const Json::Value* groups = member(document, "groups");
    if (groups == nullptr || !groups->isArray()) {
        return;
    }
    for (const Json::Value& group : *groups) {
        const Json::Value* renderer = member(group, "Renderer");
        std::string texture;
        if (renderer != nullptr && readStringPtr(*renderer, "texture", texture) != nullptr) {
            dependencies.push_back(texture);
        }
    }
}

void ParticleSystemHolder::listDependencies(ResourceDataSource& source, std::vector<std::string>& dependencies) {
    // The document parsed here is not kept; decodeStartAsync() parses the source again.
    collectDependencies(JsonUtils::fromSource(source), dependencies);
}

bool ParticleSystemHolder::decodeStartAsync(ResourceDataSource& source, Allocator&) {
    Json::Value document = JsonUtils::fromSource(source);
    if (document.isNull()) {
        return false;
    }
    // Held for createResource(), which builds the system from it in a separate step.
    document_ = std::make_unique<Json::Value>(std::move(document));
    return true;
}

// Must come after createResource(), which fails once the document is gone.
void ParticleSystemHolder::decodeCleanup(Allocator&) { document_.reset(); }

bool ParticleSystemHolder::createResource(Allocator&) {
    if (!document_) {
        return false;
    }
    // Built completely before system_ is touched, so a failed build leaves the former system in
    // place.
    SPK::Ref<SPK::System> system = buildSystem(*document_);
    if (!system) {
        return false;
    }
    // The exchange publishes the finished system in one step and returns the former pointer for
    // deletion. What is stored is a pointer to a Ref, the type that addWithResource() casts the
    // resource to.
    delete system_.exchange(new SPK::Ref<SPK::System>(std::move(system)), std::memory_order_acq_rel);
    return true;
}

void ParticleSystemHolder::destroyResource(Allocator&) { delete system_.exchange(nullptr); }

// Builds each group with its parts, then the system around them. Unusable entries are skipped, and
// null is returned when "groups" is not an array or no group is left.
SPK::Ref<SPK::System> ParticleSystemHolder::buildSystem(const Json::Value& document) const {
    const Json::Value* groupList = member(document, "groups");
    if (groupList == nullptr || !groupList->isArray()) {
        return nullptr;
    }
    std::vector<SPK::Ref<SPK::Group>> groups;
    for (const Json::Value& entry : *groupList) {
        if (!entry.isObject()) {
            continue;
        }
        std::vector<SPK::Ref<SPK::Emitter>> emitters;
        if (const Json::Value* list = member(entry, "Emitters")) {
            if (list->isArray()) {
                for (const Json::Value& emitterEntry : *list) {
                    if (SPK::Ref<SPK::Emitter> emitter = buildEmitter(emitterEntry)) {
                        emitters.push_back(std::move(emitter));
                    }
                }
            }
            // A group that has the "Emitters" key but yields no usable emitter is dropped, while a
            // group without the key is kept. Testing this before the group is created avoids
            // allocating storage for nothing.
            if (emitters.empty()) {
                continue;
            }
        }

        // The capacity sizes per-group storage, so it is bounded whatever the file says.
        double capacity = 100.0;
        if (const Json::Value* value = member(entry, "maxParticles"); value != nullptr && value->isNumeric()) {
            const double wanted = value->asDouble();
            if (std::isfinite(wanted)) {
                // A fraction is cut and a negative count becomes 0: 10.9 gives 10 and -5 gives 0.
                // A missing, non-numeric or non-finite value keeps 100.
                capacity = std::clamp(std::trunc(wanted), 0.0, static_cast<double>(kMaxGroupCapacity));
            }
        }
        auto group = SPK::Group::create(static_cast<std::size_t>(capacity));
        group->setName(readString(entry, "name", ""));
        const bool sorting = readBool(entry, "enableSorting", false);
        group->enableSorting(sorting);
        // Sorting needs each particle's distance to the camera, so both switches go together. The
        // processor's update() hands over the camera position only when some group has this one
        // on.
        group->enableDistanceComputation(sorting);
        group->setLifeTime(readFloat(entry, "minLifeTime", 1.0f), readFloat(entry, "maxLifeTime", 1.0f));
        group->setImmortal(readBool(entry, "immortal", false));
        group->setStill(readBool(entry, "still", false));
        group->setRadius(readFloat(entry, "radius", 1.0f));

        // A renderer entry without a type counts as "quad". With another type the group gets no
        // renderer here, though it is still added to the system.
        if (const Json::Value* rendererEntry = member(entry, "Renderer");
            rendererEntry != nullptr && rendererEntry->isObject() &&
            readString(*rendererEntry, "type", "quad") == "quad") {
            auto renderer = QuadParticleSystemRenderer::create(render_, readFloat(*rendererEntry, "quadScaleX", 1.0f),
                                                               readFloat(*rendererEntry, "quadScaleY", 1.0f));
            std::string orientation;
            if (readStringPtr(*rendererEntry, "orientation", orientation) != nullptr) {
                // An unknown name leaves the renderer's own default orientation.
                if (const int code = orientationCode(orientation); code >= 0) {
                    renderer->setOrientation(code);
                }
            }
            std::string texturePath;
            const Texture* texture = nullptr;
            if (readStringPtr(*rendererEntry, "texture", texturePath) != nullptr) {
                // Uses the path exactly as collectDependencies() listed it.
                texture = static_cast<const Texture*>(resources_.getResource(Id(std::string_view(texturePath))));
            }
            if (texture != nullptr) {
                renderer->setDiffuseMap(texture->handle);
                renderer->setTexturingMode(SPK::TEXTURE_MODE_2D);
            } else {
                // A texture that is not named or not found does not fail the build; the quads are
                // then drawn untextured.
                renderer->setTexturingMode(SPK::TEXTURE_MODE_NONE);
            }
            renderer->setBackFaceCulling(readBool(*rendererEntry, "face_cull_enabled", true));
            // The default of 1 by 1 treats the whole texture as a single image.
            renderer->setAtlasDimensions(readInt(*rendererEntry, "atlasDimensionX", 1),
                                         readInt(*rendererEntry, "atlasDimensionY", 1));
            renderer->enableRenderingOption(SPK::RENDERING_OPTION_DEPTH_WRITE,
                                            readBool(*rendererEntry, "depthWrite", true));
            renderer->getPass().setDepthTest(readBool(*rendererEntry, "depthTest", true));
            const std::string blending = readString(*rendererEntry, "blending", "none");
            // Names other than "alpha" and "add" turn blending off.
            renderer->setBlendMode(blending == "alpha" ? SPK::BLEND_MODE_ALPHA
                                   : blending == "add" ? SPK::BLEND_MODE_ADD
                                                       : SPK::BLEND_MODE_NONE);
            group->setRenderer(renderer);
        }

        for (const auto& emitter : emitters) {
            group->addEmitter(emitter);
        }
        if (const Json::Value* colors = member(entry, "ColorInterpolator")) {
            if (auto interpolator = buildColorInterpolator(*colors)) {
                group->setColorInterpolator(interpolator);
            }
        }
        if (const Json::Value* params = member(entry, "ParamInterpolators"); params != nullptr && params->isObject()) {
            for (const std::string& name : params->getMemberNames()) {
                SPK::Param param;
                // Unknown names are skipped before param is read, since paramOf() leaves it unset
                // for them.
                if (!paramOf(name, param)) {
                    continue;
                }
                group->setParamInterpolator(param, buildParamInterpolator((*params)[name]));
            }
        }
        if (const Json::Value* modifiers = member(entry, "Modifiers"); modifiers != nullptr && modifiers->isArray()) {
            for (const Json::Value& modifierEntry : *modifiers) {
                if (auto modifier = buildModifier(modifierEntry)) {
                    group->addModifier(modifier);
                }
            }
        }
        groups.push_back(std::move(group));
    }
    // An effect without groups counts as a failure, which createResource() passes on as false.
    if (groups.empty()) {
        return nullptr;
    }
    // Created uninitialized so that initialize() can run once, after the groups are in.
    auto system = SPK::System::create(false);
    for (const auto& group : groups) {
        system->addGroup(group);
    }
    system->initialize();
    system->setWorldTransformed(readBool(document, "worldTransformed", true));
    // The default of -1 means no limit: the processor pauses a system by age only when its life
    // time is above 0. It copies this value and the transform mode when the system is added to an
    // entity.
    system->setLifeTime(readFloat(document, "systemLifeTime", -1.0f));
    return system;
}

} // namespace grelt
