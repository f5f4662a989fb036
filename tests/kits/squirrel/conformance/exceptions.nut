function p(x) { print(x + "\n"); }
local zero = 0;
try { throw "boom"; } catch (e) { p("caught " + e); }
try { local x = 1 / zero; } catch (e) { p(e); }
try { local t = {}; local y = t.foo; } catch (e) { p(e); }
try { throw { code = 42 }; } catch (e) { p(e.code); }
function thrower() { throw "inner"; }
function middle() { thrower(); }
try { middle(); } catch (e) { p("propagated " + e); }
try {
  try { throw "a"; } catch (e) { throw e + "b"; }
} catch (e) { p(e); }
local r = "none";
try { r = "ok"; } catch (e) { r = "bad"; }
p(r);
try { local nothing = null; nothing.foo(); } catch (e) { p("null call caught"); }
try { local a = [1]; local v = a[5]; } catch (e) { p(e); }
try { undefinedFunction(); } catch (e) { p(e); }
try { assert(false); } catch (e) { p(e); }
try { local x = "a" - 1; } catch (e) { p("arith caught"); }
try { local x = 1 % zero; } catch (e) { p("modulo caught"); }
class E { msg = null; constructor(m) { msg = m; } }
try { throw E("custom"); } catch (e) { p(e instanceof E ? e.msg : "?"); }
function deep(n) { if (n == 0) throw "bottom"; return deep(n - 1); }
try { deep(50); } catch (e) { p(e); }
// a caught error leaves the function usable and locals intact
local count = 0;
for (local i = 0; i < 3; i++) {
  try { if (i == 1) throw "skip"; count += 10; } catch (e) { count += 1; }
}
p(count);
try { throw 7; } catch (e) { p(typeof e); }
try { local t = {}; t.missing = 1; } catch (e) { p(e); }
