// Closures made inside a generator share the generator's locals: writes on
// either side are seen by the other across yields and resumes, after the
// generator ends and after it is dropped while suspended.
function p(x) { print(x + "\n"); }

local get, set;
function counter() {
  local n = 0;
  get = function() { return n; };
  set = function(v) { n = v; };
  while (n < 100) {
    yield n;
    n++;
  }
  yield "done " + n;
}
local g = counter();
p(resume g);            // 0
p(get());               // generator's write visible to the closure
set(10);
p(resume g);            // 11: closure's write visible to the generator
p(get());
set(99);
p(resume g);            // done 100
p(get());
set(5);                 // the generator ended: the closure keeps the variable
p(get());
resume g;
p(g.getstatus());

// two live generators each keep their own variable
local readers = [];
function cell(v) {
  local x = v;
  readers.append(function() { return x; });
  while (true) { yield x; x *= 2; }
}
local a = cell(1), b = cell(3);
resume a; resume b; resume a; resume b; resume a;
p(readers[0]() + " " + readers[1]());   // 4 6

// dropped while suspended: the closure still sees the last value and can write it
local keep;
function parked() {
  local s = "start";
  keep = function(t = null) { if (t != null) s = t; return s; };
  yield s;
  s = "resumed";
  yield s;
}
local q = parked();
resume q; resume q;
q = null;
p(keep());
p(keep("written"));
p(keep());

// a nested closure's capture of the generator's local, through foreach
local seen = [];
function walk(n) {
  local i = 0;
  local peek = function() { return i; };
  for (; i < n; i++) yield peek;
}
foreach (f in walk(3)) seen.append(f());
p(seen.len() + ": " + seen[0] + seen[1] + seen[2]);

// a generator caught in a reference cycle is reclaimed by the collector;
// a closure that outlives it keeps the shared variable
local survivor;
function cyclic(box) {
  local v = "seven";
  survivor = function() { return v; };
  yield 0;
  v = "eight";
  yield 1;
}
local box = {};
local h = cyclic(box);
box.g <- h;
resume h;
h = null;
box = null;
collectgarbage();
p(survivor());
