/*
 * Throws out short-lived pieces for explosions and takes them away again. A spawn call makes bare
 * entities, gives each a mesh, a place and a rigid body, kicks the body, then tags the piece and
 * stores its lifetime. From then on the manager holds no list of them: update finds the pieces by
 * the tag, counts their lifetimes down and destroys the expired ones. The body comes after
 * position and scale in each path, and the impulses after the body, because they act on it.
 */
#include "game/visuals/DebrisManagers.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <glm/geometric.hpp>

#include "engine/core/Id.h"
#include "engine/core/Random.h"
#include "engine/physics/PhysicsComponentCreationParams.h"
#include "engine/physics/PhysicsComponentProcessor.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/scene/StaticMeshComponentProcessor.h"
#include "engine/world/TagComponentProcessor.h"
#include "engine/world/World.h"
#include "game/app/DataComponentProcessor.h"
#include "game/app/EventLog.h"
#include "game/app/GameServices.h"
#include "game/app/Geometry.h"
#include "game/app/GlobalIds.h"
#include "game/visuals/GraphicsQuality.h"

namespace zorva {

namespace {

constexpr grelt::Id kLifetime{"lifetime"};
constexpr grelt::Id kNoCollision{"no_collision"};

// Taking the names as a reference to an array lets the compiler deduce N, so a list can grow or
// shrink without a count to keep in step.
template <std::size_t N>
std::array<grelt::Id, N> debrisMeshes(const char* const (&names)[N]) {
    std::array<grelt::Id, N> meshes;
    for (std::size_t i = 0; i < N; ++i) {
        // "BD11" becomes "data/objects/stuff/broken_details/debris/BD11.mesh".
        meshes[i] = grelt::Id(std::string("data/objects/stuff/broken_details/debris/") + names[i] + ".mesh");
    }
    return meshes;
}

const auto kFighterPieces = debrisMeshes({"BD11", "BD12", "BD13", "BD14", "BD15", "BD16", "BD17", "BD18"});
// kDebrisGroups keeps pointers into this array and the next, so both must live as long as the
// program does.
const auto kLargePieces = debrisMeshes({"BD11", "BD9", "BD10", "BD13"});
const auto kSmallPieces = debrisMeshes({"BD14", "BD17", "BD18", "BD19", "BD20"});

// A broken fighter is never bigger than this, whatever its scale.
constexpr float kMaxFighterSize = 2.5f;

// The arguments are what differs between the kinds of piece; the rest is common to them. With a
// mass of 1, a central impulse is in numbers the velocity it adds, so the push ranges below can be
// read as speeds.
grelt::PhysicsComponentCreationParams pieceBody(float friction, float restitution, float linearDamping,
                                                float angularDamping, bool disableDeactivation) {
    grelt::PhysicsComponentCreationParams params;
    params.groupId = kNoCollision;
    params.shape = grelt::PhysicsComponentCreationParams::Sphere;
    params.mass = 1.0f;
    params.friction = friction;
    params.restitution = restitution;
    params.linearDamping = linearDamping;
    params.angularDamping = angularDamping;
    params.disableDeactivation = disableDeactivation;
    params.noContactResponse = true;
    return params;
}

// Bullet's damping is the share of speed lost per second: 0.4 leaves a fighter piece about 60% of
// its speed after one second, while the 0.7 of the asteroid chips leaves about 30%.
const grelt::PhysicsComponentCreationParams kFighterPieceBody = pieceBody(0.1f, 1.0f, 0.4f, 0.4f, false);
const grelt::PhysicsComponentCreationParams kDebrisBody = pieceBody(0.1f, 0.1f, 0.1f, 0.3f, false);
const grelt::PhysicsComponentCreationParams kMicroAsteroidBody = pieceBody(0.4f, 0.1f, 0.7f, 0.4f, true);

// One group of entity or point debris: its piece count, meshes and the
// ranges its factors scale.
struct DebrisGroup {
    int pieces;
    // Points into one of the static id arrays above. meshCount must be that array's size and not
    // 0, since it is the modulus that bounds the index.
    const grelt::Id* meshes;
    std::size_t meshCount;
    // Both ends are multiplied by the caller's scaleFactor: 3 to 8 becomes 1.5 to 4 at a factor of
    // 0.5. The speed and spin ranges work the same way with their own factors.
    float scaleMin, scaleMax;
    float speedMin, speedMax;
    // Sizes of a torque impulse, not turning rates: how fast a piece spins also depends on its
    // body's inertia.
    float spinMin, spinMax;
};

// 10 large and 40 small pieces, so one burst makes 50 entities whatever its factors; the factors
// change only size, speed and spin.
const DebrisGroup kDebrisGroups[] = {
    {10, kLargePieces.data(), kLargePieces.size(), 3.0f, 8.0f, 25.0f, 40.0f, 25.0f, 40.0f},
    {40, kSmallPieces.data(), kSmallPieces.size(), 1.5f, 4.5f, 15.0f, 20.0f, 6.0f, 15.0f},
};

// The next value of the engine's generator, modulo n.
std::size_t pick(std::size_t n) { return static_cast<std::size_t>(grelt::utils::rand()) % n; }

float randF(float a, float b) { return grelt::utils::randFloatRange(a, b); }

btVector3 toBullet(const glm::vec3& v) { return btVector3(v.x, v.y, v.z); }

// A "debris" line of the run's event log, when one is kept.
void logDebris(const glm::vec3& at, int pieces) {
    EventLog* log = services().eventLog;
    if (log == nullptr) return;
    // Room for 95 characters and the terminator; snprintf cuts a longer line short instead of
    // writing past the end.
    char text[96];
    std::snprintf(text, sizeof text, "at=%.2f,%.2f,%.2f pieces=%d", at.x, at.y, at.z, pieces);
    log->write("debris", text);
}

// The unit direction from `from` to `to`; none when they coincide.
glm::vec3 outward(const glm::vec3& from, const glm::vec3& to) {
    const glm::vec3 d = to - from;
    const float length = glm::length(d);
    // Without the test, two equal points would divide by zero and feed NaN into an impulse; a zero
    // vector simply means no push.
    return length > 0.0f ? d / length : glm::vec3(0.0f);
}

// Keeps a reference to the world, which must therefore outlive the manager.
class DefaultDebrisManager final : public IDebrisManager {
public:
    explicit DefaultDebrisManager(grelt::World& world) : m_world(world) {}

    void update(float frameTime) override {
        auto* data = m_world.findProcessor<DataComponentProcessor>();
        m_expired.clear();
        for (const grelt::Entity piece : m_world.tags().getEntitiesWithTag(EXPLOSION_DEBRIS)) {
            // A missing value, or a world without the data processor, reads as 0, so such a piece
            // is removed in this same update.
            const float lifetime = data != nullptr ? data->getFloat(piece, kLifetime, 0.0f) : 0.0f;
            // The test comes before the subtraction, so a piece outlives the update that uses up
            // its time: with 0.010 left and a frame of 0.016 it is stored as -0.006 now and
            // destroyed on the next update.
            if (lifetime <= 0.0f) {
                m_expired.push_back(piece);
            } else {
                // data cannot be null here, because without it the lifetime would be 0 and the
                // other branch taken.
                data->setFloat(piece, kLifetime, lifetime - frameTime);
            }
        }
        for (const grelt::Entity piece : m_expired) {
            m_world.destroyWithChildren(piece);
        }
    }

    void spawnFighterDebris(const glm::vec3& position, float size, int count) override {
        spawnFighterPieces(position, size, count, nullptr);
    }

    void spawnFighterDebrisDirected(const glm::vec3& position, float size, int count,
                                    const glm::vec3& direction) override {
        spawnFighterPieces(position, size, count, &direction);
    }

    void spawnEntityDebris(grelt::Entity entity, float scaleFactor, float speedFactor, float spinFactor,
                           float lifetime) override {
        if (!m_world.alive(entity)) {
            return;
        }
        const glm::vec3 centre = m_world.sceneGraph().getWorldPosition(entity);
        const float radius = m_world.staticMesh().has(entity)
                                 ? m_world.staticMesh().getWorldBoundingSphere(entity).getRadius()
                                 : 0.0f;
        // Pieces start within half the bounding radius: a sphere of radius 10 gives offsets of 0
        // to 5. The max keeps a negative radius from turning the range round, and an entity
        // without a static mesh bursts from its centre.
        spawnPointDebris(centre, std::max(radius, 0.0f) * 0.5f, scaleFactor, speedFactor, spinFactor, lifetime);
    }

    void spawnDebris(const glm::vec3& position, float scaleFactor, float speedFactor, float spinFactor,
                     float lifetime) override {
        spawnPointDebris(position, 0.01f, scaleFactor, speedFactor, spinFactor, lifetime);
    }

    void spawnMicroAsteroids(const glm::vec3& position, const glm::vec3& scale) override {
        // Picked once, so the chips of one burst share a mesh, while the other kinds of debris
        // pick one for each piece.
        const grelt::Id mesh = MICRO_ASTEROID_MESHES[pick(2)];
        const int count = grelt::utils::randIntRange(30, 40);
        // Uses the length of the whole scale vector: a uniform scale of 2 has a length of about
        // 3.46, which gives a spread of about 0.17.
        const float spread = 0.05f * glm::length(scale);
        auto& graph = m_world.sceneGraph();
        for (int i = 0; i < count; ++i) {
            const grelt::Entity chip = m_world.spawn();
            m_world.staticMesh().add(chip, mesh);
            graph.setPosition(chip, position + utils::randomUnitVector() * spread);
            graph.scale(chip, randF(0.3f, 0.9f));
            graph.setOrientation2(chip, utils::randomUnitVector());
            m_world.physics().add(chip, kMicroAsteroidBody, mesh);
            m_world.tags().add(chip, EXPLOSION_DEBRIS);
            const glm::vec3 spin = utils::randomUnitVector() * 0.5f;
            // The chip's random offset doubles as its flight direction, so chips fly straight away
            // from the centre. With a scale of zero they sit on the centre and get no push.
            const glm::vec3 push = outward(position, graph.getWorldPosition(chip)) * randF(7.0f, 21.0f);
            applyImpulses(chip, spin, push);
            setLifetime(chip, randF(4.0f, 6.0f));
        }
    }

private:
    // Shared by both fighter calls. A null direction means an even burst away from the position;
    // otherwise the pieces are thrown along it.
    void spawnFighterPieces(const glm::vec3& position, float size, int count, const glm::vec3* direction) {
        // Written as a negated comparison so that a NaN size is turned away too; size <= 0 would
        // let it through.
        if (count < 1 || !(size > 0.0f)) {
            return;
        }
        // Must come before the values derived from size. A size of 10 becomes 2.5, which gives a
        // spread of 1.125, scales of 0.625 to about 1.67 and burst pushes of 1.25 to 2.5.
        size = std::min(size, kMaxFighterSize);
        logDebris(position, count);
        const float spread = 0.45f * size;
        auto& graph = m_world.sceneGraph();
        for (int i = 0; i < count; ++i) {
            const grelt::Id mesh = kFighterPieces[pick(kFighterPieces.size())];
            const grelt::Entity piece = m_world.spawn();
            m_world.staticMesh().add(piece, mesh);
            graph.setPosition(piece, position + utils::randomUnitVector() * spread);
            graph.scale(piece, randF(0.25f * size, size / 1.5f));
            graph.setOrientation2(piece, utils::randomUnitVector());
            m_world.physics().add(piece, kFighterPieceBody, mesh);
            const glm::vec3 spinAxis = utils::randomUnitVector();
            const glm::vec3 spin = spinAxis * randF(size / 20.0f, size / 10.0f);
            glm::vec3 push;
            if (direction == nullptr) {
                push = outward(position, graph.getWorldPosition(piece)) * randF(size / 2.0f, size);
            } else {
                // The weight of 4 against a random unit vector keeps the throw in a cone: for a
                // unit direction, no piece leaves it by more than about 14.5 degrees, the arcsine
                // of 1/4. Measuring from the zero vector makes outward a plain normalise.
                const glm::vec3 thrown = outward(glm::vec3(0.0f), 4.0f * *direction + utils::randomUnitVector());
                // The upper end is ten times that of the even burst: at size 2.5 the push runs
                // from 1.25 to 25.
                push = thrown * randF(size / 2.0f, 10.0f * size);
            }
            applyImpulses(piece, spin, push);
            m_world.tags().add(piece, EXPLOSION_DEBRIS);
            setLifetime(piece, randF(3.0f, 4.0f));
        }
    }

    void spawnPointDebris(const glm::vec3& centre, float radius, float scaleFactor, float speedFactor,
                          float spinFactor, float lifetime) {
        int pieces = 0;
        for (const DebrisGroup& group : kDebrisGroups) pieces += group.pieces;
        logDebris(centre, pieces);
        auto& graph = m_world.sceneGraph();
        for (const DebrisGroup& group : kDebrisGroups) {
            for (int i = 0; i < group.pieces; ++i) {
                const grelt::Entity piece = m_world.spawn();
                // Drawn in a statement of its own, as are the axis and heading below. C++ leaves
                // the order of operands open, so two draws in one expression could use a seeded
                // generator's values in a different order.
                const glm::vec3 offset = utils::randomUnitVector();
                // The distance is uniform along the radius, not over the volume, so pieces crowd
                // towards the centre.
                graph.setPosition(piece, centre + offset * randF(0.0f, radius));
                graph.scale(piece, randF(group.scaleMin * scaleFactor, group.scaleMax * scaleFactor));
                const grelt::Id mesh = group.meshes[pick(group.meshCount)];
                m_world.staticMesh().add(piece, mesh);
                m_world.physics().add(piece, kDebrisBody, mesh);
                const glm::vec3 spinAxis = utils::randomUnitVector();
                const float spin = randF(group.spinMin * spinFactor, group.spinMax * spinFactor);
                // Independent of the offset, so a piece may cross the centre on its way out,
                // unlike the chips and the fighter burst.
                const glm::vec3 heading = utils::randomUnitVector();
                const float speed = randF(group.speedMin * speedFactor, group.speedMax * speedFactor);
                applyImpulses(piece, spinAxis * spin, heading * speed);
                m_world.tags().add(piece, EXPLOSION_DEBRIS);
                setLifetime(piece, lifetime);
            }
        }
    }

    // Right after the body is made; a piece whose mesh is not loaded has
    // none and stays put.
    void applyImpulses(grelt::Entity piece, const glm::vec3& torque, const glm::vec3& central) {
        if (btRigidBody* body = m_world.physics().getBody(piece)) {
            body->applyTorqueImpulse(toBullet(torque));
            body->applyCentralImpulse(toBullet(central));
        }
    }

    // Without the data processor nothing is stored, and the next update then reads 0 and removes
    // the piece.
    void setLifetime(grelt::Entity piece, float seconds) {
        if (auto* data = m_world.findProcessor<DataComponentProcessor>()) {
            data->setFloat(piece, kLifetime, seconds);
        }
    }

    grelt::World& m_world;
    // The pieces whose time is up, destroyed once the walk over the tag is over.
    std::vector<grelt::Entity> m_expired;
};

} // namespace

// Never returns null: the low-quality choice is a manager too, so callers can spawn without asking
// about the setting.
std::unique_ptr<IDebrisManager> createDebrisManager(grelt::World& world) {
    if (!isHighQualityGraphics()) {
        return std::make_unique<NullDebrisManager>();
    }
    return std::make_unique<DefaultDebrisManager>(world);
}

} // namespace zorva
