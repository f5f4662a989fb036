function p(x) { print(x + "\n"); }
// default parameters
function add(a, b = 10, c = 100) { return a + b + c; }
p(add(1));
p(add(1, 2));
p(add(1, 2, 3));
// varargs
function count(...) { return vargv.len(); }
p(count());
p(count(1, "a", null));
function sum(first, ...) {
  local s = first;
  foreach (v in vargv) s += v;
  return s;
}
p(sum(1, 2, 3, 4));
// closures capture outer locals by reference
function counter() {
  local n = 0;
  return function() { n++; return n; };
}
local c1 = counter();
local c2 = counter();
c1(); c1();
p(c1());
p(c2());
local shared = 1;
local get = function() { return shared; };
local set = function(v) { shared = v; };
set(42);
p(get());
p(shared);
// lambdas
local sq = @(x) x * x;
p(sq(7));
local adder = @(a, b) a + b;
p(adder("x", "y"));
// this, call, bindenv, acall, pcall, pacall
local obj = { name = "obj", hello = function() { return "I am " + name; } };
p(obj.hello());
local other = { name = "other" };
p(obj.hello.call(other));
local bound = obj.hello.bindenv(other);
p(bound());
function withThis(a) { return this.v + a; }
p(withThis.call({ v = 5 }, 1));
p(withThis.acall([{ v = 10 }, 2]));
p(withThis.pcall({ v = 20 }, 3));
p(withThis.pacall([{ v = 30 }, 4]));
// recursion and nesting
function fact(n) { return n <= 1 ? 1 : n * fact(n - 1); }
p(fact(20));
function outer() {
  local x = 1;
  local inner = function() { return x + 1; };
  return inner();
}
p(outer());
// each loop iteration has its own local
local fns = [];
for (local i = 0; i < 3; i++) {
  local j = i;
  fns.append(function() { return j; });
}
foreach (f in fns) p(f());
function nothing() { return; }
p(nothing());
local infos = add.getinfos();
p(infos.name);
p(infos.native);
p(infos.defparams.len());
p(print.getinfos().native);
p(::add(5, 5, 5));
local rec = function(n) { return n == 0 ? "done" : callee()(n - 1); };
p(rec(3));
local local_fn = function(a, b) { return a * b; };
p(local_fn(6, 7));
