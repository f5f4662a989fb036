#include "game/app/RObject.h"

#include <gtest/gtest.h>

#include "game/app/IEntityController.h"

namespace zorva {
namespace {

class Turret final : public IEntityController {
public:
    static inline const RObject::TypeInfoOf<Turret> MyTypeInfo{"RegistryTurret"};
    const TypeInfo& getTypeInfo() const override { return MyTypeInfo; }
    void init(grelt::Entity, const Json::Value&) override {}
    void onUpdate(float) override {}
    void onDestroying() override {}
};

class Behaviour final : public RObject {
public:
    static inline const RObject::TypeInfoOf<Behaviour> MyTypeInfo{"RegistryBehaviour"};
    const TypeInfo& getTypeInfo() const override { return MyTypeInfo; }
};

// A second class under a name already taken.
class Impostor final : public RObject {
public:
    static inline const RObject::TypeInfoOf<Impostor> MyTypeInfo{"RegistryTurret"};
    const TypeInfo& getTypeInfo() const override { return MyTypeInfo; }
};

TEST(RObject, CreatesRegisteredClassesByNameAndKeepsTheFirstRegistration) {
    RObject::registerType(Turret::MyTypeInfo);
    RObject::registerType(Impostor::MyTypeInfo);
    RObject::registerType(Behaviour::MyTypeInfo);
    EXPECT_EQ(RObject::typeRegistry().at("RegistryTurret"), &Turret::MyTypeInfo);

    const std::unique_ptr<RObject> turret = RObject::create("RegistryTurret");
    ASSERT_NE(turret, nullptr);
    EXPECT_EQ(&turret->getTypeInfo(), &Turret::MyTypeInfo);
    EXPECT_NE(RObject::create("RegistryBehaviour"), nullptr);
    EXPECT_EQ(RObject::create("NoSuchClass"), nullptr);
}

TEST(RObject, OnlyEntityControllersComeOutAsControllers) {
    RObject::registerType(Turret::MyTypeInfo);
    RObject::registerType(Behaviour::MyTypeInfo);
    const std::shared_ptr<IEntityController> a = IEntityController::create("RegistryTurret");
    const std::shared_ptr<IEntityController> b = IEntityController::create("RegistryTurret");
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(IEntityController::create("RegistryBehaviour"), nullptr);
    EXPECT_EQ(IEntityController::create("NoSuchClass"), nullptr);
}

} // namespace
} // namespace zorva
