// Members defined outside the class body, class names given by any prefixed
// expression, and assignment to class slots.
function p(x) { print(x + "\n"); }

class T { v = null }
function T::constructor(x) { v = x }
function T::get() { return v }
local t = T(7);
p(t.get());
p(t.v);

// a static function, a field and a method added with '<-' before any instance
class U { }
U.limit <- 3;
U.twice <- function(n) { return n * 2; };
U["name"] <- "u";
local u = U();
p(u.limit + " " + u.twice(4) + " " + u.name);

// nested namespaces: function a::b::f
local ns = { inner = { } };
class ns.inner.K { k = 1 }
function ns::inner::K::bump() { return ++k; }
p(ns.inner.K().bump());

// base is reachable from a method defined outside the body
class Base { function hello() { return "base hello"; } }
class Derived extends Base { }
function Derived::hello() { return "derived, " + base.hello(); }
p(Derived().hello());

// class names: the root table, a table slot, an indexed slot
class ::RootClass { x = "root" }
p(::RootClass().x);
local reg = { };
class reg.Named { y = "named" }
p(reg.Named().y);
local key = "dyn";
reg[key] <- null;
class reg[key] { z = "indexed" }
p(reg.dyn().z);

// '=' never adds or replaces a class slot; '<-' does until the first instance
class S { a = 1; static s = 2 }
foreach (slot in ["a", "s", "missing"]) {
  try { S[slot] = 5; p("set " + slot); } catch (e) { p(e); }
}
try { S.a = 5; } catch (e) { p(e); }
S.a <- 10;
p(S().a);
try { S.b <- 1; } catch (e) { p(e); }
