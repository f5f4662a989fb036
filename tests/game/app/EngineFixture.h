#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <gtest/gtest.h>

#include "MetalKit/MetalKit.h"
#include "engine/controller/EngineController.h"
#include "engine/core/InputManager.h"
#include "engine/physics/PhysicsComponentMotionState.h"
#include "engine/physics/PhysicsComponentProcessor.h"
#include "engine/platform/Platform.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/world/World.h"
#include "game/app/GameWorlds.h"
#include "game/app/SpriteUtils.h"

namespace zorva::test {

// The real engine on a headless view, with a clock that only the test moves:
// every frame() advances it by kFrameMicros, so the game frame time is
// exactly kFrameSeconds. The blackback texture is loaded and the current
// world has the game's generic components.
class EngineTest : public ::testing::Test {
protected:
    static constexpr std::int64_t kFrameMicros = 50'000;
    static constexpr float kFrameSeconds = 0.05f;

    void startEngine(std::int32_t width = 64, std::int32_t height = 48) {
        grelt::platform::setBundleRoot(GRELT_SOURCE_DIR);
        m_view = std::make_unique<MTK::View>(MTK::Rect{0, 0, 32, 24}, MTL::CreateSystemDefaultDevice());
        m_view->setDepthStencilPixelFormat(MTL::PixelFormat::Depth32Float);
        m_view->setDrawableSize({32, 24});
        grelt::svc().setTimerClock([this] { return m_now.load(); });
        grelt::EngineInitParams params;
        params.windowWidth = width;
        params.windowHeight = height;
        params.nativeView = m_view.get();
        params.physicsConfigPath = "data/configs/physics.json";
        ASSERT_TRUE(grelt::startEngine(params)) << grelt::lastStartFailure();
        grelt::ResourceManager& resources = grelt::svc().resourceManager();
        ASSERT_TRUE(resources.loadPackageAsync({utils::kBlackbackTexture}));
        ASSERT_TRUE(resources.flushLoading());
        ASSERT_TRUE(resources.isLoaded(grelt::Id(utils::kBlackbackTexture)));
        createGenericWorld();
    }

    void TearDown() override {
        grelt::stopEngine();
        grelt::svc().setTimerClock({});
    }

    // One engine step, the way the shell runs it: inside the view's draw.
    void frame() {
        struct Drawer : MTK::ViewDelegate {
            void drawInMTKView(MTK::View&) override { grelt::svc().step(); }
            void drawableSizeWillChange(MTK::View&, MTK::Size) override {}
        } drawer;
        m_now += kFrameMicros;
        m_view->setDelegate(&drawer);
        m_view->draw();
        m_view->setDelegate(nullptr);
    }

    static grelt::World& world() { return *grelt::svc().world(); }

    // A new entity at the position with a static box body of half size 1,
    // group 1, colliding with every group.
    static grelt::Entity boxAt(const glm::vec3& position) {
        auto& physics = world().physics<grelt::PhysicsComponentProcessor>();
        const grelt::Entity entity = world().spawn();
        world().sceneGraph<grelt::SceneGraphComponentProcessor>().setPosition(entity, position);
        btRigidBody* body = physics.createRigidBody(
            {0.0f, physics.createMotionState(entity), physics.createBoxShape(glm::vec3(1.0f)), btVector3(0, 0, 0)});
        EXPECT_TRUE(physics.addBodyWithMask(entity, body, 1, -1));
        return entity;
    }
    static grelt::InputManager& input() { return grelt::svc().inputManager(); }

private:
    std::atomic<std::int64_t> m_now{1'000'000};
    std::unique_ptr<MTK::View> m_view;
};

} // namespace zorva::test
