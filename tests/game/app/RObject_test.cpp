/*
 * Checks how native classes are registered and created by name. A NativeTypes table maps names to
 * type infos, and the static create functions look in the table installed through the game
 * services. The fixture installs such a table, while the last test leaves it out to show that a
 * table merely existing is not enough.
 */
#include "game/app/RObject.h"

#include <gtest/gtest.h>

#include "game/app/GameServices.h"
#include "game/app/IEntityController.h"
#include "game/app/NativeTypes.h"

namespace zorva {
namespace {

// The class that is an entity controller, so both RObject::create and IEntityController::create
// can make it.
class Turret final : public IEntityController {
public:
    // The registered name differs from the C++ class name, and lookups use this string.
    static inline const RObject::TypeInfoOf<Turret> MyTypeInfo{"RegistryTurret"};
    const TypeInfo& getTypeInfo() const override { return MyTypeInfo; }
    void init(grelt::World*, grelt::Entity, const Json::Value&) override {}
    void onUpdate(float) override {}
    void onDestroying() override {}
};

// Derives from RObject directly, so it can be created by name but must not come out as a
// controller.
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

// The types installed as the game's for the test's length.
class RObjectTest : public ::testing::Test {
protected:
    RObjectTest() { table.nativeTypes = &types; }

    NativeTypes types;
    GameServices table;
    // Declared last so that it is destroyed first, while the table and the types it leads to still
    // exist.
    ScopedGameServices installed{table};
};

TEST_F(RObjectTest, CreatesRegisteredClassesByNameAndKeepsTheFirstRegistration) {
    types.registerType(Turret::MyTypeInfo);
    // The name is already taken by Turret, so this registration is dropped. That is why three
    // calls leave a size of 2.
    types.registerType(Impostor::MyTypeInfo);
    types.registerType(Behaviour::MyTypeInfo);
    EXPECT_EQ(types.find("RegistryTurret"), &Turret::MyTypeInfo);
    EXPECT_EQ(types.size(), 2u);

    const std::unique_ptr<RObject> turret = RObject::create("RegistryTurret");
    ASSERT_NE(turret, nullptr);
    // Comparing addresses proves that a Turret was made and not an Impostor, as both carry the
    // same name.
    EXPECT_EQ(&turret->getTypeInfo(), &Turret::MyTypeInfo);
    EXPECT_NE(RObject::create("RegistryBehaviour"), nullptr);
    EXPECT_EQ(RObject::create("NoSuchClass"), nullptr);
}

TEST_F(RObjectTest, OnlyEntityControllersComeOutAsControllers) {
    types.registerType(Turret::MyTypeInfo);
    types.registerType(Behaviour::MyTypeInfo);
    const std::shared_ptr<IEntityController> a = IEntityController::create("RegistryTurret");
    const std::shared_ptr<IEntityController> b = IEntityController::create("RegistryTurret");
    ASSERT_NE(a, nullptr);
    // Creating twice under one name gives two separate objects, so entities do not share a
    // controller's state.
    EXPECT_NE(a, b);
    EXPECT_EQ(IEntityController::create("RegistryBehaviour"), nullptr);
    EXPECT_EQ(IEntityController::create("NoSuchClass"), nullptr);
}

// Uses a plain TEST without the fixture, so no services are installed here. The local table can
// create the class itself, but RObject::create does not know about it.
TEST(RObject, NothingIsMadeWithoutInstalledTypes) {
    NativeTypes types;
    types.registerType(Turret::MyTypeInfo);
    EXPECT_NE(types.create("RegistryTurret"), nullptr);
    EXPECT_EQ(RObject::create("RegistryTurret"), nullptr);
}

} // namespace
} // namespace zorva
