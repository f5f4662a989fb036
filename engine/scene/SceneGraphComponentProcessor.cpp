/*
 * Keeps a forest of transform records, one per entity, and the world transforms derived from them.
 * A setter changes the local part of one record, marks it dirty and calls updateWorldTransform,
 * which rebuilds the local matrix and then the world values down the subtree, so getters read
 * stored results. Position and orientation setters then tell the entity's rigid body, while
 * setTransformFromPhysics carries a placement the other way. Attaching and detaching change the
 * child's parent link and the parent's child list together, then rebuild. The walk uses the shared
 * list walk_, so two threads must not update one processor at once.
 */
#include "engine/scene/SceneGraphComponentProcessor.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "engine/scene/PhysicsBodySync.h"
#include "engine/scene/SceneMath.h"
#include "engine/world/World.h"

namespace grelt {

namespace {
// Gives getChildren something to refer to when the entity has no record; a local vector would be
// gone by the time the caller read it.
const std::vector<Entity>& noChildren() {
    static const std::vector<Entity> empty;
    return empty;
}
}  // namespace

SceneGraphComponentProcessor::SceneGraphComponentProcessor(World& world) : world_(world) {
    // Both pointers refer to the same processor: physics_ answers whether an entity has a body,
    // bodySync_ moves it. The cast gives null when the slot is empty or its processor does not
    // implement PhysicsBodySync, and syncing is then off for the life of this object.
    physics_ = world_.builtin(BuiltinProcessor::Physics);
    bodySync_ = dynamic_cast<PhysicsBodySync*>(physics_);
}

SceneGraphComponentProcessor::~SceneGraphComponentProcessor() = default;

bool SceneGraphComponentProcessor::has(Entity entity) const { return store_.has(entity); }

void SceneGraphComponentProcessor::add(Entity entity) {
    if (!entity.isValid() || store_.has(entity)) {
        return;
    }
    // A new record is the identity in both spaces; no matrix work needed.
    Data& data = store_.add(entity);
    // getByName scans the records themselves and returns this field, so it has to match the key
    // the record is stored under.
    data.entity = entity;
    data.dirty = false;
}

void SceneGraphComponentProcessor::remove(Entity entity) {
    Data* data = find(entity);
    if (data == nullptr) {
        return;
    }
    // The list is taken out first, so the entity no longer claims its children while they are
    // turned into roots. Clearing a child's parent must come before its update, because the update
    // reads that link to decide whether world equals local.
    const std::vector<Entity> children = std::move(data->children);
    data->children.clear();
    for (Entity child : children) {
        if (Data* childData = find(child)) {
            childData->parent = Entity();
            updateWorldTransform(child);
        }
    }
    // The parent's list must drop the entity while its record still exists, as detachChild looks
    // the child up and does nothing without one. Otherwise the parent would keep a removed entity
    // among its children.
    if (find(entity)->parent.isValid()) {
        detachChild(find(entity)->parent, entity);
    }
    store_.remove(entity);
}

void SceneGraphComponentProcessor::updateLocalMatrix(Data& data) {
    if (!data.dirty) {
        return;
    }
    // Read from right to left: scale, then turn, then move. With scale 2, a 90 degree turn about Y
    // and position (5, 0, 0), the point (1, 0, 0) becomes (2, 0, 0), then (0, 0, -2), then (5, 0,
    // -2).
    data.local.combined = scenemath::translation(data.local.position) * scenemath::rotation(data.local.orientation) *
                          scenemath::scaling(data.local.scale);
    data.dirty = false;
}

void SceneGraphComponentProcessor::updateWorldTransform(Entity entity) {
    // Iterative pre-order walk: parents before children, children in attach
    // order, and no recursion depth to run out of on long chains.
    walk_.clear();
    walk_.push_back(entity);
    while (!walk_.empty()) {
        const Entity current = walk_.back();
        walk_.pop_back();
        Data* data = find(current);
        if (data == nullptr) {
            continue;
        }
        updateLocalMatrix(*data);
        // A parent without a record counts as no parent, so the entity is placed as a root.
        const Data* parent = data->parent.isValid() ? find(data->parent) : nullptr;
        if (parent == nullptr) {
            data->world = data->local;
        } else {
            // The parent's world matrix is already current, either because the walk visited it
            // first or because it lies above the starting entity. The position is taken from the
            // product so that the parent's turn and scale count: under a parent at (1, 0, 0) with
            // scale 2, a child at local (3, 0, 0) lands at (7, 0, 0).
            data->world.combined = parent->world.combined * data->local.combined;
            data->world.position = glm::vec3(data->world.combined[3]);
            data->world.orientation = scenemath::multiply(parent->world.orientation, data->local.orientation);
            data->world.scale = parent->world.scale * data->local.scale;
        }
        // walk_ is popped from the back, so children go in reversed: for A, B the list receives B,
        // then A, and A is visited first.
        for (auto it = data->children.rbegin(); it != data->children.rend(); ++it) {
            walk_.push_back(*it);
        }
    }
}

void SceneGraphComponentProcessor::syncPosition(Entity entity, const glm::vec3& position) {
    // A non-null bodySync_ implies a non-null physics_, since one is cast from the other. Entities
    // without a body are passed over.
    if (bodySync_ != nullptr && physics_->has(entity)) {
        bodySync_->teleportPosition(entity, position);
    }
}

void SceneGraphComponentProcessor::syncOrientation(Entity entity, const glm::quat& orientation) {
    if (bodySync_ != nullptr && physics_->has(entity)) {
        bodySync_->teleportOrientation(entity, orientation);
    }
}

void SceneGraphComponentProcessor::setPosition(Entity entity, const glm::vec3& position) {
    Data* data = find(entity);
    if (data == nullptr) {
        return;
    }
    data->local.position = position;
    data->dirty = true;
    updateWorldTransform(entity);
    syncPosition(entity, position);
}

void SceneGraphComponentProcessor::translate(Entity entity, const glm::vec3& offset) {
    Data* data = find(entity);
    if (data == nullptr) {
        return;
    }
    data->local.position += offset;
    data->dirty = true;
    updateWorldTransform(entity);
    syncPosition(entity, find(entity)->world.position);
}

// Physics is not told of a new scale; PhysicsBodySync carries only position and orientation.
void SceneGraphComponentProcessor::setScale(Entity entity, const glm::vec3& scale) {
    Data* data = find(entity);
    if (data == nullptr) {
        return;
    }
    data->local.scale = scale;
    data->dirty = true;
    updateWorldTransform(entity);
}

void SceneGraphComponentProcessor::setScale(Entity entity, float scale) { setScale(entity, glm::vec3(scale)); }

// Factors multiply the current local scale, so calls add up: a scale of (1, 2, 1) with factors (2,
// 2, 2) becomes (2, 4, 2).
void SceneGraphComponentProcessor::scale(Entity entity, const glm::vec3& factors) {
    if (const Data* data = find(entity)) {
        setScale(entity, data->local.scale * factors);
    }
}

void SceneGraphComponentProcessor::scale(Entity entity, float factor) { scale(entity, glm::vec3(factor)); }

void SceneGraphComponentProcessor::setOrientation(Entity entity, const glm::quat& orientation) {
    Data* data = find(entity);
    if (data == nullptr) {
        return;
    }
    data->local.orientation = orientation;
    data->dirty = true;
    updateWorldTransform(entity);
    syncOrientation(entity, orientation);
}

void SceneGraphComponentProcessor::setOrientation2(Entity entity, const glm::vec3& eulerDegrees) {
    setOrientation(entity, scenemath::quatFromEulerDegrees(eulerDegrees));
}

void SceneGraphComponentProcessor::rotateAxis(Entity entity, const glm::vec3& axis, float degrees) {
    Data* data = find(entity);
    if (data == nullptr) {
        return;
    }
    // A quaternion holds half the angle: 90 degrees about Y gives y = w = 0.7071.
    const float h = degrees * scenemath::kDegToRad / 2.0f;
    const float s = std::sin(h);
    glm::quat r;
    r.x = axis.x * s;
    r.y = axis.y * s;
    r.z = axis.z * s;
    r.w = std::cos(h);
    // Normalising keeps the stored orientation a rotation, but it does not make up for an axis
    // that is not of unit length. The axis (0, 2, 0) with 90 degrees gives y = 1.414 and w = 0.707
    // before the division, which is a turn of about 127 degrees. A zero axis leaves only w and so
    // turns nothing.
    const float length = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z + r.w * r.w);
    if (length > 0.0f) {
        r.x /= length;
        r.y /= length;
        r.z /= length;
        r.w /= length;
    } else {
        // Also reached when the length is NaN, as that comparison is false; the identity then
        // leaves the orientation as it was.
        r = glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    }
    // The new turn stands on the left and so is applied after the existing orientation, which is
    // what makes the axis one of the parent's frame.
    data->local.orientation = scenemath::multiply(r, data->local.orientation);
    data->dirty = true;
    updateWorldTransform(entity);
    syncOrientation(entity, find(entity)->local.orientation);
}

void SceneGraphComponentProcessor::rotateYaw(Entity entity, float degrees) {
    rotateAxis(entity, glm::vec3(0.0f, 1.0f, 0.0f), degrees);
}

void SceneGraphComponentProcessor::rotatePitch(Entity entity, float degrees) {
    rotateAxis(entity, glm::vec3(1.0f, 0.0f, 0.0f), degrees);
}

void SceneGraphComponentProcessor::rotateRoll(Entity entity, float degrees) {
    rotateAxis(entity, glm::vec3(0.0f, 0.0f, 1.0f), degrees);
}

void SceneGraphComponentProcessor::setTransformFromPhysics(Entity entity, const BodyTransform& body) {
    Data* data = find(entity);
    if (data == nullptr) {
        return;
    }
    // m[row][column] of the body's basis.
    float m[3][3];
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            m[row][column] = body.basis[row][column];
        }
    }
    glm::mat4 basis(1.0f);
    for (int column = 0; column < 3; ++column) {
        // glm stores columns while the body stores rows, so each glm column gathers one entry from
        // each row.
        basis[column] = glm::vec4(m[0][column], m[1][column], m[2][column], 0.0f);
    }
    const glm::vec3 origin(body.origin[0], body.origin[1], body.origin[2]);
    basis[3] = glm::vec4(origin, 1.0f);

    glm::quat q;
    // The trace of a rotation is 4w² - 1, so a positive one means w is large enough to divide by.
    // For the identity the trace is 3, s is 2 and w is 1.
    const float trace = m[0][0] + m[1][1] + m[2][2];
    if (trace > 0.0f) {
        const float s = std::sqrt(trace + 1.0f);
        q.w = s / 2.0f;
        q.x = (m[2][1] - m[1][2]) / (2.0f * s);
        q.y = (m[0][2] - m[2][0]) / (2.0f * s);
        q.z = (m[1][0] - m[0][1]) / (2.0f * s);
    } else {
        // Here w may be near zero, so the largest diagonal entry picks the component to solve
        // first, which keeps s at 1 or more for a rotation. A half turn about Y has the diagonal
        // (-1, 1, -1): i is 1, s is 2, and the result is y = 1 with the rest 0.
        const int i = m[0][0] < m[1][1] ? (m[1][1] < m[2][2] ? 2 : 1) : (m[0][0] < m[2][2] ? 2 : 0);
        const int j = (i + 1) % 3;
        const int k = (i + 2) % 3;
        const float s = std::sqrt(m[i][i] - m[j][j] - m[k][k] + 1.0f);
        float v[3];
        v[i] = s / 2.0f;
        q.w = (m[k][j] - m[j][k]) / (2.0f * s);
        v[j] = (m[j][i] + m[i][j]) / (2.0f * s);
        v[k] = (m[k][i] + m[i][k]) / (2.0f * s);
        q.x = v[0];
        q.y = v[1];
        q.z = v[2];
    }

    const glm::vec3 scale = data->local.scale;
    Transform placed;
    // The body's basis holds no scale, so the entity's own is multiplied back in on the right,
    // where it acts before the turn.
    placed.combined = basis * scenemath::scaling(scale);
    placed.orientation = q;
    placed.position = origin;
    placed.scale = scale;
    data->local = placed;
    data->world = placed;
    // The combined matrix was just set from the body. Leaving the record dirty would make the
    // update below rebuild it from the quaternion. That update is still needed to carry the move
    // to the children.
    data->dirty = false;
    updateWorldTransform(entity);
}

void SceneGraphComponentProcessor::setName(Entity entity, Id name) {
    if (Data* data = find(entity)) {
        data->name = name;
    }
}

Id SceneGraphComponentProcessor::getName(Entity entity) const {
    const Data* data = find(entity);
    return data == nullptr ? Id() : data->name;
}

Entity SceneGraphComponentProcessor::getByName(Id name) const { return getByName(Entity(), name, nullptr); }

Entity SceneGraphComponentProcessor::getByName(Entity parent, Id name) const {
    // A null parent is stopped here because the three-argument form would take it as a search
    // among the roots.
    return parent.isValid() ? getByName(parent, name, nullptr) : Entity();
}

Entity SceneGraphComponentProcessor::getByName(Id name, const std::function<bool(Entity)>& skip) const {
    return getByName(Entity(), name, skip);
}

// The null parent looks among the roots.
Entity SceneGraphComponentProcessor::getByName(Entity parent, Id name, const std::function<bool(Entity)>& skip) const {
    if (name.empty()) {
        return Entity();
    }
    // Looks through every record of the world even when a parent is given, so the cost grows with
    // the world and not with the number of children.
    for (const Data& data : store_.records()) {
        const bool under = parent.isValid() ? data.parent == parent : !data.parent.isValid();
        // skip is tested before the call because calling an empty std::function throws; the
        // shorter overloads pass nullptr.
        if (under && data.name == name && !(skip && skip(data.entity))) {
            return data.entity;
        }
    }
    return Entity();
}

glm::vec3 SceneGraphComponentProcessor::getWorldPosition(Entity entity) const {
    const Data* data = find(entity);
    return data == nullptr ? glm::vec3(0.0f) : data->world.position;
}

glm::quat SceneGraphComponentProcessor::getWorldOrientation(Entity entity) const {
    const Data* data = find(entity);
    return data == nullptr ? glm::quat(1.0f, 0.0f, 0.0f, 0.0f) : data->world.orientation;
}

// Reverses quatFromEulerDegrees, except that yaw comes back only within -90 to 90. Other
// orientations return as an equivalent triple: (0, 120, 0) reads back as (180, 60, 180).
glm::vec3 SceneGraphComponentProcessor::getWorldRotation(Entity entity) const {
    const glm::quat q = getWorldOrientation(entity);
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    const float pitch = std::atan2(2.0f * (y * z + w * x), w * w - x * x - y * y + z * z);
    // Rounding can push the product slightly past 1, for example at a yaw of 90 degrees, and asin
    // would then return NaN.
    const float yaw = std::asin(std::clamp(-2.0f * (x * z - w * y), -1.0f, 1.0f));
    const float roll = std::atan2(2.0f * (x * y + w * z), w * w + x * x - y * y - z * z);
    return glm::vec3(pitch, yaw, roll) * scenemath::kRadToDeg;
}

glm::vec3 SceneGraphComponentProcessor::getLocalPosition(Entity entity) const {
    const Data* data = find(entity);
    return data == nullptr ? glm::vec3(0.0f) : data->local.position;
}

glm::vec3 SceneGraphComponentProcessor::getLocalScale(Entity entity) const {
    const Data* data = find(entity);
    return data == nullptr ? glm::vec3(1.0f) : data->local.scale;
}

glm::quat SceneGraphComponentProcessor::getLocalOrientation(Entity entity) const {
    const Data* data = find(entity);
    return data == nullptr ? glm::quat(1.0f, 0.0f, 0.0f, 0.0f) : data->local.orientation;
}

glm::mat4 SceneGraphComponentProcessor::getWorldTransform(Entity entity) const {
    const Data* data = find(entity);
    return data == nullptr ? glm::mat4(1.0f) : data->world.combined;
}

Transform SceneGraphComponentProcessor::getWorldTransformRecord(Entity entity) const {
    const Data* data = find(entity);
    return data == nullptr ? Transform() : data->world;
}

glm::vec3 SceneGraphComponentProcessor::getWorldDirection(Entity entity) const {
    // The zero fourth component leaves the position out, and normalising removes the scale, which
    // must not be zero along this axis. Without a record the result is (0, 0, -1).
    return glm::normalize(glm::vec3(getWorldTransform(entity) * glm::vec4(0.0f, 0.0f, -1.0f, 0.0f)));
}

glm::vec3 SceneGraphComponentProcessor::getWorldUp(Entity entity) const {
    return glm::normalize(glm::vec3(getWorldTransform(entity) * glm::vec4(0.0f, 1.0f, 0.0f, 0.0f)));
}

glm::vec3 SceneGraphComponentProcessor::getWorldRight(Entity entity) const {
    return glm::normalize(glm::vec3(getWorldTransform(entity) * glm::vec4(1.0f, 0.0f, 0.0f, 0.0f)));
}

// Climbs the parent links from the second entity. If A is the parent of B, attaching A under B
// asks whether A is found going up from B; it is, and the attachment is refused before it can
// close a loop.
bool SceneGraphComponentProcessor::isAncestorOrSelf(Entity candidate, Entity of) const {
    // The hierarchy is a forest, so this walk ends at a root.
    for (Entity current = of; current.isValid();) {
        if (current == candidate) {
            return true;
        }
        const Data* data = find(current);
        if (data == nullptr) {
            return false;
        }
        current = data->parent;
    }
    return false;
}

void SceneGraphComponentProcessor::attachChild(Entity parent, Entity child) {
    Data* childData = find(child);
    if (childData == nullptr || childData->parent.isValid() || find(parent) == nullptr ||
        isAncestorOrSelf(child, parent)) {
        return;
    }
    childData->parent = parent;
    find(parent)->children.push_back(child);
    updateWorldTransform(parent);
}

void SceneGraphComponentProcessor::attachChildren(Entity parent, const std::vector<Entity>& children) {
    if (find(parent) == nullptr) {
        return;
    }
    bool attached = false;
    for (Entity child : children) {
        // The checks run again for each child because earlier ones in the list have already
        // changed the links. An entity listed twice has a parent by its second turn and is
        // skipped.
        Data* childData = find(child);
        if (childData == nullptr || childData->parent.isValid() || isAncestorOrSelf(child, parent)) {
            continue;
        }
        childData->parent = parent;
        find(parent)->children.push_back(child);
        attached = true;
    }
    if (attached) {
        updateWorldTransform(parent);
    }
}

void SceneGraphComponentProcessor::detachChild(Entity parent, Entity child) {
    Data* childData = find(child);
    if (childData == nullptr || !childData->parent.isValid() || childData->parent != parent) {
        return;
    }
    // The link is cleared before the final update, which would otherwise place the child relative
    // to its old parent again.
    childData->parent = Entity();
    if (Data* parentData = find(parent)) {
        auto& siblings = parentData->children;
        auto it = std::find(siblings.begin(), siblings.end(), child);
        if (it != siblings.end()) {
            siblings.erase(it);
        }
    }
    updateWorldTransform(child);
}

void SceneGraphComponentProcessor::detachAllChildren(Entity entity) {
    Data* data = find(entity);
    if (data == nullptr) {
        return;
    }
    // The list is moved out, so each child is unlinked without a search and erase in the parent's
    // list, as detachChild would need.
    const std::vector<Entity> children = std::move(data->children);
    data->children.clear();
    for (Entity child : children) {
        if (Data* childData = find(child)) {
            childData->parent = Entity();
            updateWorldTransform(child);
        }
    }
}

Entity SceneGraphComponentProcessor::getParent(Entity entity) const {
    const Data* data = find(entity);
    return data == nullptr ? Entity() : data->parent;
}

const std::vector<Entity>& SceneGraphComponentProcessor::getChildren(Entity entity) const {
    const Data* data = find(entity);
    return data == nullptr ? noChildren() : data->children;
}

}  // namespace grelt
