// Every call in tail position to a script function reuses the caller's frame:
// mutual recursion, method calls, calls to other functions and closures run in
// constant depth. Calls that cannot take over the frame still behave normally.
function p(x) { print(x + "\n"); }

function isEven(n) { if (n == 0) return true; return isOdd(n - 1); }
function isOdd(n) { if (n == 0) return false; return isEven(n - 1); }
p(isEven(1000000) + " " + isOdd(1000001) + " " + isEven(999999));

// methods, with 'this' carried by the call
class Walker {
  steps = 0;
  function go(n) { if (n == 0) return steps; steps++; return other.hop(n - 1); }
  other = null;
}
class Hopper {
  w = null;
  constructor(walker) { w = walker; }
  function hop(n) { return w.go(n); }
}
local w = Walker();
w.other = Hopper(w);
p(w.go(1000000));

// closures, default parameters and varargs in the callee
local down;
down = function(n, acc = 0) { if (n == 0) return acc; return down(n - 1, acc + n); };
p(down(1000000));
function sum(...) { local s = 0; foreach (v in vargv) s += v; return s; }
function spread(a, b, c) { return sum(a, b, c, a * b * c); }
p(spread(2, 3, 4));

// an environment bound to the callee replaces the caller's 'this'
local env = { k = 42 };
function readK() { return this.k; }
local bound = readK.bindenv(env);
function viaBound() { return bound(); }
p(viaBound());

// tail calls into natives, classes and generators are plain calls
function toStr(x) { return x.tostring(); }
function make(n) { return Hopper(n); }
function gen() { yield 1; yield 2; }
function startGen() { return gen(); }
p(toStr(12) + " " + make(5).w + " " + (resume startGen()));

// a tail call inside try keeps the trap in reach
function boom(x) { throw "boom " + x; }
function guarded(x) {
  try { return boom(x); } catch (e) { return "caught " + e; }
}
p(guarded(1));

// errors raised by a tail callee reach the caller's handler
function wrongCount() { return boom(); }
try { wrongCount(); } catch (e) { p(e); }
function deep(n) { if (n == 0) return boom("deep"); return deep(n - 1); }
try { deep(100000); } catch (e) { p(e); }

// plain (non-tail) mutual recursion still reports overflow rather than crashing
function a1(n) { return 1 + a2(n); }
function a2(n) { return 1 + a1(n); }
try { a1(0); } catch (e) { p(e); }

// a closure capturing the caller's local sees its last value after the frame is taken over
local captured;
function capture(v) { local x = v; captured = function() { return x; }; x += 1; return id(x * 10); }
function id(v) { return v; }
p(capture(1) + " " + captured());

// a thread hopping between states through tail calls, suspending in each
function state1() { ::suspend("state1"); return state2(); }
function state2() { ::suspend("state2"); return state3(); }
function state3() { ::suspend("state3"); return state1(); }
local statethread = ::newthread(state1);
local last = statethread.call();
for (local i = 0; i < 100000; i++) last = statethread.wakeup();
p(last + " " + statethread.getstatus());
