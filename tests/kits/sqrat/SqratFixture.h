// A machine per test with a small C++ class hierarchy bound into it.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>

#include "sqrat.h"

namespace sqrat_test {

struct Vec3 {
    float x = 0, y = 0, z = 0;
    Vec3() = default;
    Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    float Length() const { return std::sqrt(x * x + y * y + z * z); }
    Vec3 Scaled(float k) const { return {x * k, y * k, z * k}; }
    void Add(const Vec3& o) {
        x += o.x;
        y += o.y;
        z += o.z;
    }
    static Vec3 Up() { return {0, 1, 0}; }
};

class Shape {
public:
    Shape() = default;
    explicit Shape(std::string n) : name(std::move(n)) {}
    Shape(std::string n, int s) : name(std::move(n)), sides(s) {}
    virtual ~Shape() = default;

    virtual std::string Describe() const { return name + " with " + std::to_string(sides) + " sides"; }
    int Area1(int a) const { return a * a; }
    int Area2(int a, int b) const { return a * b; }
    Shape& Rename(const std::string& n) {
        name = n;
        return *this;
    }
    Shape& Grow() {
        ++sides;
        return *this;
    }
    int Sides() const { return sides; }
    void SetSides(int s) { sides = s < 0 ? 0 : s; }

    std::string name;
    Vec3 position;
    int sides = 0;
};

class Square : public Shape {
public:
    Square() : Shape("square", 4) {}
    float Area() const { return side * side; }
    std::string Describe() const override { return "square of side " + std::to_string(static_cast<int>(side)); }
    float side = 1;
};

// Built with any arguments; its setters chain.
struct Builder {
    float scale = 1;
    bool sound = true;
    Builder& SetScale(float s) {
        scale = s;
        return *this;
    }
    Builder& SetNoSound() {
        sound = false;
        return *this;
    }
};

// Only the no-argument constructor is bound.
struct Params {
    bool hasPhysics = false;
    Sqrat::Object extra;  // any script value, held while the params live
};

// Constructible, never cloned.
struct Gun {
    explicit Gun(int a) : ammo(a) {}
    int ammo;
};

// Built by its binding, which numbers the crates its scene has made.
struct Crate {
    Crate(int s, int n) : size(s), serial(n) {}
    int size;
    int serial;
};

// Engine-owned objects: one tracks its own life, the other is reported by
// its owner through NotifyReleased.
class Turret : public Sqrat::ScriptTracked {
public:
    void Hit() { ++hits; }
    int Hits() const { return hits; }
    int hits = 0;
};

class Camera {
public:
    float Fov() const { return fov; }
    void Zoom(float f) { fov /= f; }
    float fov = 60;
};

// Stands in for a handle type whose script conversion treats every value
// that is not one of its instances as the empty handle.
struct Tag {
    std::string name;
    bool Empty() const { return name.empty(); }
};

// Never bound to a script class.
struct Unbound {
    int v = 0;
};

struct Scene {
    std::unique_ptr<Turret> turret = std::make_unique<Turret>();
    int cratesMade = 0;
    std::unique_ptr<Camera> camera = std::make_unique<Camera>();

    void DestroyTurret() { turret.reset(); }
    void DestroyCamera() {
        Sqrat::NotifyReleased(camera.get());
        camera.reset();
    }
};

void BindTestTypes(HSQUIRRELVM vm, Scene& scene);

class SqratTest : public ::testing::Test {
protected:
    struct Outcome {
        bool ok = false;
        Sqrat::Object value;
        std::string error;
    };

    void SetUp() override;
    void TearDown() override;

    // Compiles and runs a script body (which may `return` a value).
    Outcome Exec(const std::string& body);

    template <class T>
    T Eval(const std::string& body) {
        Outcome o = Exec(body);
        EXPECT_TRUE(o.ok) << body << "\n  failed with: " << o.error;
        if (!o.ok || !o.value.GetVM()) return T();
        return o.value.Cast<T>();
    }

    // The error text of a body expected to fail.
    std::string ErrorOf(const std::string& body) {
        Outcome o = Exec(body);
        EXPECT_FALSE(o.ok) << body << "\n  unexpectedly succeeded";
        return o.error;
    }

    HSQUIRRELVM vm = nullptr;
    Scene scene;
};

}  // namespace sqrat_test

template <>
struct Sqrat::Var<sqrat_test::Tag> {
    sqrat_test::Tag value;
    Var(HSQUIRRELVM vm, SQInteger idx) {
        if (auto* tag = Sqrat::GetInstance<sqrat_test::Tag>(vm, idx)) value = *tag;
    }
    static void push(HSQUIRRELVM vm, const sqrat_test::Tag& tag) { Sqrat::PushInstanceCopy(vm, tag); }
};
