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

// the shape of the classic method-call benchmark: a constructor and methods all
// defined outside the bodies, a derived constructor and override reaching the
// base through 'base', calls chained through 'return this', and the script's
// own arguments read from a nested function
class Toggle {
	bool=null
}
function Toggle::constructor(startstate) {
	bool = startstate
}
function Toggle::value() {
	return bool;
}
function Toggle::activate() {
	bool = !bool;
	return this;
}
class NthToggle extends Toggle {
	count_max=null
	count=0
}
function NthToggle::constructor(start_state,max_counter)
{
	base.constructor(start_state);
	count_max = max_counter
}
function NthToggle::activate ()
{
	++count;
	if (count >= count_max ) {
		base.activate();
		count = 0;
	}
	return this;
}
function main() {
	local n = vargv.len()!=0?vargv[0].len():1
	local val = 1;
	local toggle = Toggle(val);
	local i = n;
	local trues = 0;
	while(i--) {
	  val = toggle.activate().value();
	  if (val) trues++;
	}
	print(n + " " + trues + " " + (toggle.value() ? "true\n" : "false\n"));
	val = 1;
	local ntoggle = NthToggle(val, 4);
	i = n;
	trues = 0;
	while(i--) {
	  val = ntoggle.activate().value();
	  if (val) trues++;
	}
	print(trues + " " + (ntoggle.value() ? "true\n" : "false\n"));
	// methods can still be added or replaced once instances exist
	function Toggle::describe() { return "toggle " + bool; }
	function NthToggle::activate() { return "replaced"; }
	print(toggle.describe() + " " + ntoggle.activate() + " " + (ntoggle instanceof Toggle) + "\n");
}
main();
