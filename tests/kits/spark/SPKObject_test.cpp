/*
 * Checks that a name lookup on a system reaches objects nested below its groups.
 */
#include "SparkTestSupport.h"

#include <gtest/gtest.h>

using namespace SPK;

namespace {

TEST(SPKObject, FindByNameSearchesTheWholeEffect) {
    auto system = System::create();
    auto group = Group::create(5);
    auto emitter = NormalEmitter::create(Plane::create(), false, Sphere::create());
    emitter->getNormalZone()->setName("normals");
    auto gravity = Gravity::create();
    gravity->setName("down");
    auto scale = SimpleInterpolator<float>::create(1.0f, 2.0f);
    scale->setName("grow");
    group->addEmitter(emitter);
    group->addModifier(gravity);
    group->setParamInterpolator(PARAM_SCALE, scale);
    system->addGroup(group);
    // The zone is reached through group and emitter, the others through the group's modifiers and
    // parameter interpolators. The result is the very object that was added, and an unknown name
    // gives null.
    EXPECT_EQ(system->findByName("normals"), emitter->getNormalZone().get());
    EXPECT_EQ(system->findByName("down"), gravity.get());
    EXPECT_EQ(system->findByName("grow"), scale.get());
    EXPECT_EQ(system->findByName("missing"), nullptr);
}

} // namespace
