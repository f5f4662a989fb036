// Binding a C++ class as a script class.
//
//   Sqrat::Class<Vec3> vec(vm, "Vec3");
//   vec.Ctor().Ctor<float, float, float>()
//      .Var("x", &Vec3::x)
//      .Prop("length", &Vec3::length)
//      .Func("dot", &Vec3::dot);
//   Sqrat::RootTable(vm).Bind("Vec3", vec);
//
// Properties (Var, Prop) are served by the class's _get and _set
// metamethods from per-class tables; a derived class's tables delegate to
// its base's, so inherited properties work, also in script subclasses.
#pragma once

#include "sqrat/Allocator.h"
#include "sqrat/Binding.h"

#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>

namespace Sqrat {
namespace detail {

SQInteger PropertyGetEntry(HSQUIRRELVM vm);
SQInteger PropertySetEntry(HSQUIRRELVM vm);
SQInteger ClonedEntry(HSQUIRRELVM vm);
SQInteger RefuseConstructionEntry(HSQUIRRELVM vm);

// Checks that `this` is an unbuilt instance of T's class (or a script
// subclass of it).
void PrepareConstruction(HSQUIRRELVM vm, const ClassInfo* info);

// Makes a T of the script's arguments with new, as its constructor takes
// them (an aggregate in braces: not every compiler takes its members in
// parentheses yet).
template <class T>
struct NewObject {
    template <class... V>
    std::unique_ptr<T> operator()(V&&... values) const {
        if constexpr (std::is_constructible_v<T, V&&...>) {
            return std::unique_ptr<T>(new T(std::forward<V>(values)...));
        } else {
            return std::unique_ptr<T>(new T{std::forward<V>(values)...});
        }
    }
};

// A constructor taking the parameter types A: `make` builds the object of
// the script's arguments (a std::unique_ptr<T>) and may hold what the
// binding knows beyond them.
template <class T, class F, class... A>
class Constructor final : public Callable {
public:
    explicit Constructor(F make) : make_(std::move(make)) {}

    SQInteger Call(HSQUIRRELVM vm, SQInteger argc) override {
        CheckCount(argc, sizeof...(A));
        PrepareConstruction(vm, &InfoOf<T>());
        Build(vm, std::index_sequence_for<A...>{});
        return 0;
    }

private:
    template <size_t... I>
    void Build(HSQUIRRELVM vm, std::index_sequence<I...>) {
        std::unique_ptr<T> object = make_(Var<A>(vm, static_cast<SQInteger>(I) + 2).value...);
        Attach(vm, 1, new InstanceHolder{object.release(), &InfoOf<T>(), true, nullptr});
    }

    F make_;
};

// The default constructor, any arguments ignored.
template <class T>
class DefaultConstructor final : public Callable {
public:
    SQInteger Call(HSQUIRRELVM vm, SQInteger) override {
        PrepareConstruction(vm, &InfoOf<T>());
        Attach(vm, 1, new InstanceHolder{new T(), &InfoOf<T>(), true, nullptr});
        return 0;
    }
};

template <class C, class V>
class FieldGetter final : public Callable {
public:
    explicit FieldGetter(V C::*field) : field_(field) {}
    SQInteger Call(HSQUIRRELVM vm, SQInteger) override {
        C* self = RequireInstance<C>(vm, 1);
        PushValue(vm, static_cast<const V&>(self->*field_));
        return 1;
    }

private:
    V C::*field_;
};

// Property setters read the new value at stack 3 (_set(key, value)).
template <class C, class V>
class FieldSetter final : public Callable {
public:
    explicit FieldSetter(V C::*field) : field_(field) {}
    SQInteger Call(HSQUIRRELVM vm, SQInteger) override {
        C* self = RequireInstance<C>(vm, 1);
        self->*field_ = Var<V>(vm, 3).value;
        return 0;
    }

private:
    V C::*field_;
};

template <class C, class G>
class PropertyGetter final : public Callable {
public:
    explicit PropertyGetter(G g) : g_(std::move(g)) {}
    SQInteger Call(HSQUIRRELVM vm, SQInteger) override {
        // Returned class objects are always copied: a property never hands
        // out a reference into the object.
        if constexpr (std::is_member_function_pointer_v<G>) {
            C* self = RequireInstance<C>(vm, 1);
            PushValue(vm, (self->*g_)());
        } else {
            using Self = std::tuple_element_t<0, typename SignatureOf<G>::Args>;
            PushValue(vm, g_(SelfArg<Self>(vm).value));
        }
        return 1;
    }

private:
    G g_;
};

template <class C, class S>
class PropertySetter final : public Callable {
public:
    explicit PropertySetter(S s) : s_(std::move(s)) {}
    SQInteger Call(HSQUIRRELVM vm, SQInteger) override {
        using Args = typename SignatureOf<S>::Args;
        if constexpr (std::is_member_function_pointer_v<S>) {
            C* self = RequireInstance<C>(vm, 1);
            (self->*s_)(Var<std::tuple_element_t<0, Args>>(vm, 3).value);
        } else {
            using Self = std::tuple_element_t<0, Args>;
            s_(SelfArg<Self>(vm).value, Var<std::tuple_element_t<1, Args>>(vm, 3).value);
        }
        return 0;
    }

private:
    S s_;
};

class ReadOnlySetter final : public Callable {
public:
    explicit ReadOnlySetter(std::string name) : name_(std::move(name)) {}
    SQInteger Call(HSQUIRRELVM, SQInteger) override {
        throw Exception("property '" + name_ + "' is read-only");
    }

private:
    std::string name_;
};

}  // namespace detail

template <class T, class A = DefaultAllocator<T>>
class Class : public Object {
public:
    // Creates the script class of T in the machine, or takes the one already
    // created there. It is slotted nowhere: Bind it into a table to give it a
    // name scripts can reach.
    explicit Class(HSQUIRRELVM vm = DefaultVM::Get(), const std::string& className = typeid(T).name()) {
        Init(vm, className, nullptr);
    }

    static const std::string& ClassName() { return detail::InfoOf<T>().name; }

    // Adds a constructor taking these parameter types. Once any is bound,
    // the constructors are the only ones, chosen by the number of arguments.
    template <class... Args>
    Class& Ctor() {
        static_assert(A::kConstructible, "this allocator does not let scripts construct the class");
        detail::OverloadsOf(*this, "constructor", false)
            ->Add(sizeof...(Args),
                  std::make_shared<detail::Constructor<T, detail::NewObject<T>, Args...>>(detail::NewObject<T>()));
        return *this;
    }

    // Adds a constructor taking these parameter types whose object `make`
    // builds from them, returning a std::unique_ptr<T>; chosen as Ctor's are.
    template <class... Args, class F>
    Class& CtorWith(F make) {
        static_assert(A::kConstructible, "this allocator does not let scripts construct the class");
        detail::OverloadsOf(*this, "constructor", false)
            ->Add(sizeof...(Args), std::make_shared<detail::Constructor<T, F, Args...>>(std::move(make)));
        return *this;
    }

    // A member function, or a function whose first parameter is the object
    // (T* or T&).
    template <class F>
    Class& Func(const SQChar* name, F f) {
        BindSlot(name, [&](HSQUIRRELVM vm) { detail::PushCallable(vm, detail::MakeMethod(std::move(f)), name); },
                 false);
        return *this;
    }
    template <class F>
    Class& GlobalFunc(const SQChar* name, F f) {
        return Func(name, std::move(f));
    }

    // A function called on the class itself (or an instance), no object.
    template <class F>
    Class& StaticFunc(const SQChar* name, F f) {
        BindSlot(name, [&](HSQUIRRELVM vm) { detail::PushCallable(vm, detail::MakeFree(std::move(f)), name); },
                 true);
        return *this;
    }

    template <class F>
    Class& Overload(const SQChar* name, F f) {
        constexpr SQInteger arity =
            detail::ArityOf<F>() - (std::is_member_function_pointer_v<std::decay_t<F>> ? 0 : 1);
        detail::OverloadsOf(*this, name, false)->Add(arity, detail::MakeMethod(std::move(f)));
        return *this;
    }
    template <class F>
    Class& StaticOverload(const SQChar* name, F f) {
        detail::OverloadsOf(*this, name, true)->Add(detail::ArityOf<F>(), detail::MakeFree(std::move(f)));
        return *this;
    }

    Class& SquirrelFunc(const SQChar* name, SQFUNCTION f, bool isStatic = false) {
        BindSlot(name, [&](HSQUIRRELVM vm) { detail::PushSquirrelFunction(vm, f, name); }, isStatic);
        return *this;
    }

    // A member variable, read as a copy and written by copying in.
    template <class C, class V>
    Class& Var(const SQChar* name, V C::*field) {
        static_assert(std::is_base_of_v<C, T>, "the field must belong to the class or a base");
        AddProperty(name, std::make_shared<detail::FieldGetter<C, V>>(field),
                    std::make_shared<detail::FieldSetter<C, V>>(field));
        return *this;
    }
    template <class C, class V>
    Class& ConstVar(const SQChar* name, V C::*field) {
        AddProperty(name, std::make_shared<detail::FieldGetter<C, V>>(field),
                    std::make_shared<detail::ReadOnlySetter>(name));
        return *this;
    }

    // A read-only property: a const member function, or a function taking
    // the object.
    template <class G>
    Class& Prop(const SQChar* name, G getter) {
        AddProperty(name, std::make_shared<detail::PropertyGetter<T, G>>(std::move(getter)),
                    std::make_shared<detail::ReadOnlySetter>(name));
        return *this;
    }

    // A read-write property.
    template <class G, class S>
    Class& Prop(const SQChar* name, G getter, S setter) {
        AddProperty(name, std::make_shared<detail::PropertyGetter<T, G>>(std::move(getter)),
                    std::make_shared<detail::PropertySetter<T, S>>(std::move(setter)));
        return *this;
    }

    // A static member of the class.
    template <class V>
    Class& SetStaticValue(const SQChar* name, V&& value) {
        BindSlot(name, [&](HSQUIRRELVM vm) { detail::PushValue(vm, std::forward<V>(value)); }, true);
        return *this;
    }
    template <class V>
    Class& SetValue(const SQChar* name, V&& value) {
        return SetStaticValue(name, std::forward<V>(value));
    }

protected:
    struct BaseTag {};
    Class(HSQUIRRELVM vm, const std::string& className, const detail::ClassInfo* base, BaseTag) {
        Init(vm, className, base);
    }

private:
    void Init(HSQUIRRELVM vm, const std::string& className, const detail::ClassInfo* base) {
        using namespace detail;
        if (!vm) throw Exception("no machine to bind " + className + " in");
        ClassInfo& info = InfoOf<T>();
        vm_ = vm;
        if (PushClassEntry(vm, &info, kClassSlot)) {
            sq_getstackobj(vm, -1, &obj_);
            AddRef();
            sq_pop(vm, 1);
            return;
        }
        info.name = className;
        RegisterClassInfo(&info);
        if constexpr (A::kCopyable && std::is_copy_constructible_v<T>) {
            info.copy = [](const void* p) -> void* { return new T(*static_cast<const T*>(p)); };
        } else {
            info.copy = nullptr;
        }
        if constexpr (A::kConstructible && std::is_default_constructible_v<T>) {
            info.create = []() -> void* { return new T(); };
        } else {
            info.create = nullptr;
        }

        StackGuard guard(vm);
        if (base) {
            if (!PushClassEntry(vm, base, kClassSlot)) {
                throw Exception("the base class of " + className + " is not bound in this machine");
            }
            if (SQ_FAILED(sq_newclass(vm, SQTrue))) throw Exception("cannot derive " + className);
        } else {
            sq_newclass(vm, SQFalse);
        }
        SQInteger cls = sq_gettop(vm);
        sq_settypetag(vm, cls, TagOf<T>());

        for (int which : {kGetTableSlot, kSetTableSlot}) {
            sq_newtable(vm);
            if (base && PushClassEntry(vm, base, which)) sq_setdelegate(vm, -2);
            StoreClassEntry(vm, &info, which, -1);
            sq_pushstring(vm, which == kGetTableSlot ? "_get" : "_set", -1);
            sq_push(vm, -2);
            sq_newclosure(vm, which == kGetTableSlot ? &PropertyGetEntry : &PropertySetEntry, 1);
            sq_newslot(vm, cls, SQFalse);
            sq_pop(vm, 1);
        }

        sq_pushstring(vm, "_cloned", -1);
        sq_pushuserpointer(vm, TagOf<T>());
        sq_newclosure(vm, &ClonedEntry, 1);
        sq_newslot(vm, cls, SQFalse);

        StoreClassEntry(vm, &info, kClassSlot, cls);
        sq_getstackobj(vm, cls, &obj_);
        AddRef();

        if constexpr (!A::kConstructible) {
            sq_pushstring(vm, "constructor", -1);
            sq_pushuserpointer(vm, TagOf<T>());
            sq_newclosure(vm, &RefuseConstructionEntry, 1);
            sq_newslot(vm, cls, SQFalse);
        } else if constexpr (std::is_default_constructible_v<T>) {
            sq_pushstring(vm, "constructor", -1);
            PushCallable(vm, std::make_shared<DefaultConstructor<T>>(), "constructor");
            sq_newslot(vm, cls, SQFalse);
        } else {
            // No constructor until Ctor binds one: every count is wrong.
            OverloadsOf(*this, "constructor", false);
        }
    }

    void AddProperty(const SQChar* name, detail::CallablePtr getter, detail::CallablePtr setter) {
        using namespace detail;
        StackGuard guard(vm_);
        for (int which : {kGetTableSlot, kSetTableSlot}) {
            if (!PushClassEntry(vm_, &InfoOf<T>(), which)) throw Exception("class " + ClassName() + " is not bound");
            sq_pushstring(vm_, name, -1);
            PushCallableData(vm_, which == kGetTableSlot ? getter : setter);
            sq_newslot(vm_, -3, SQFalse);
            sq_pop(vm_, 1);
        }
    }
};

template <class D, class B, class A = DefaultAllocator<D>>
class DerivedClass : public Class<D, A> {
public:
    explicit DerivedClass(HSQUIRRELVM vm = DefaultVM::Get(), const std::string& className = typeid(D).name())
        : Class<D, A>(vm, className, Link(), typename Class<D, A>::BaseTag{}) {}

private:
    static const detail::ClassInfo* Link() {
        static_assert(std::is_base_of_v<B, D>, "DerivedClass<D, B> needs D derived from B");
        detail::ClassInfo& info = detail::InfoOf<D>();
        info.base = &detail::InfoOf<B>();
        info.toBase = [](void* p) -> void* { return static_cast<B*>(static_cast<D*>(p)); };
        return info.base;
    }
};

}  // namespace Sqrat
