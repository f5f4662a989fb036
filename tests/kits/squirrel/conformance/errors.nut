function p(x) { print(x + "\n"); }
function one(a) { return a; }
try { one(1, 2); } catch (e) { p(e); }
try { one(); } catch (e) { p(e); }
try { local f = null; f(); } catch (e) { p(e); }
function gen() { yield 1; }
local g = gen();
resume g;
resume g;
try { resume g; } catch (e) { p(e); }
try { local t = {}; t.a.b = 1; } catch (e) { p(e); }
try { local z = 0; local x = 5 / z; } catch (e) { p(e); }
try { throw null; } catch (e) { p(e); }
local caught = [];
foreach (bad in [@() [][0], @() {}.x, @() "abc"[10]]) {
  try { bad(); } catch (e) { caught.append(typeof e); }
}
p(caught.len() + " " + caught[0]);
