#pragma once

#include <functional>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "engine/core/Entity.h"
#include "engine/core/Id.h"
#include "engine/scene/Transform.h"
#include "engine/world/ComponentDataStore.h"
#include "engine/world/EntityHierarchy.h"

namespace grelt {

class PhysicsBodySync;
class World;

// A rigid body's placement in the physics engine's layout: three basis rows
// of four floats (the fourth unused), then the origin.
struct BodyTransform {
    float basis[3][4];
    float origin[4];
};

// Places every entity of a world in a transform hierarchy. Each setter
// recomputes the entity's world transform and its whole subtree at once, so
// world transforms are always current; update() has nothing left to do.
// Composition is parent x child; angles are degrees.
//
// Operations on an entity without a record (null, destroyed, stale) do
// nothing; getters then return the identity, the null entity or nothing.
class SceneGraphComponentProcessor : public EntityHierarchy {
public:
    struct Data {
        Transform world;
        Transform local;
        Id name;
        Entity parent;
        Entity entity;
        std::vector<Entity> children;
        bool dirty = true;
    };

    // The world's physics slot, when it syncs bodies, is looked up here: the
    // world builds physics before the scene graph.
    explicit SceneGraphComponentProcessor(World& world);
    ~SceneGraphComponentProcessor() override;

    void update(float) override {}
    void draw(RenderQueue&) override {}
    bool has(Entity entity) const override;
    // Children become roots at their local placement; a parent lets go.
    void remove(Entity entity) override;

    // Identity transforms, empty name, no parent. A second add keeps the
    // existing record.
    void add(Entity entity) override;

    void setPosition(Entity entity, const glm::vec3& position);
    void translate(Entity entity, const glm::vec3& offset);
    void setScale(Entity entity, const glm::vec3& scale);
    void setScale(Entity entity, float scale);
    void scale(Entity entity, const glm::vec3& factors);
    void scale(Entity entity, float factor);
    void setOrientation(Entity entity, const glm::quat& orientation);
    // Euler angles in degrees.
    void setOrientation2(Entity entity, const glm::vec3& eulerDegrees);
    // Turns about an axis of the parent's frame; pass a unit axis.
    void rotateAxis(Entity entity, const glm::vec3& axis, float degrees);
    void rotateYaw(Entity entity, float degrees);
    void rotatePitch(Entity entity, float degrees);
    void rotateRoll(Entity entity, float degrees);
    // Called by physics after a step; keeps the local scale and does not
    // call back into physics.
    void setTransformFromPhysics(Entity entity, const BodyTransform& body);

    void setName(Entity entity, Id name);
    Id getName(Entity entity) const;
    // First root with that name in record order; null for the empty Id.
    Entity getByName(Id name) const;
    // First child of parent with that name in record order.
    Entity getByName(Entity parent, Id name) const;
    // As above, passing over the entities `skip` holds true for.
    Entity getByName(Id name, const std::function<bool(Entity)>& skip) const;
    Entity getByName(Entity parent, Id name, const std::function<bool(Entity)>& skip) const;

    glm::vec3 getWorldPosition(Entity entity) const;
    glm::quat getWorldOrientation(Entity entity) const;
    // Euler angles in degrees (pitch, yaw, roll).
    glm::vec3 getWorldRotation(Entity entity) const;
    glm::vec3 getLocalPosition(Entity entity) const;
    glm::vec3 getLocalScale(Entity entity) const;
    glm::quat getLocalOrientation(Entity entity) const;
    glm::mat4 getWorldTransform(Entity entity) const;
    Transform getWorldTransformRecord(Entity entity) const;
    glm::vec3 getWorldDirection(Entity entity) const;
    glm::vec3 getWorldUp(Entity entity) const;
    glm::vec3 getWorldRight(Entity entity) const;

    // Refused (nothing changes) when the child already has a parent, when
    // either has no record, or when the child is the parent or one of its
    // ancestors: the hierarchy stays a forest. The child keeps its local
    // transform, now read relative to the parent.
    void attachChild(Entity parent, Entity child) override;
    // Attaches each listed child as attachChild would, then updates once.
    void attachChildren(Entity parent, const std::vector<Entity>& children);
    // Only when parent is the child's actual parent; the child's world
    // transform becomes its local one.
    void detachChild(Entity parent, Entity child);
    void detachAllChildren(Entity entity);
    Entity getParent(Entity entity) const;
    // In attach order; empty without a record. Invalidated by add/remove.
    const std::vector<Entity>& getChildren(Entity entity) const override;

    std::size_t size() const { return store_.size(); }

private:
    Data* find(Entity entity) { return store_.find(entity); }
    const Data* find(Entity entity) const { return store_.find(entity); }
    bool isAncestorOrSelf(Entity candidate, Entity of) const;
    // Rebuilds the entity's world transform and its subtree's, depth first.
    void updateWorldTransform(Entity entity);
    void updateLocalMatrix(Data& data);
    void syncPosition(Entity entity, const glm::vec3& position);
    void syncOrientation(Entity entity, const glm::quat& orientation);

    World& world_;
    PhysicsBodySync* bodySync_ = nullptr;
    EntityComponentProcessor* physics_ = nullptr;
    ComponentDataStore<Data> store_;
    std::vector<Entity> walk_;
};

}  // namespace grelt
