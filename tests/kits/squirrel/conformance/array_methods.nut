// Array and table methods that change their object in place return null.
function p(x) { print(x + "\n"); }
local a = [1, 2, 3];
local r = a.apply(@(v) v * 10);
p(r + " " + a[0] + "," + a[1] + "," + a[2]);
p(a.extend([40, 50]) + " " + a.len());
p(a.reverse() + " " + a[0] + " " + a[4]);
p(a.sort() + " " + a[0] + " " + a[4]);
p(a.sort(@(x, y) y <=> x) + " " + a[0]);
local f = [2.5, 1.5, "x"];
try { f.sort(); } catch (e) { p(e); }
p(a.clear() + " " + a.len());
local t = { k = 1 };
p(t.clear() + " " + t.len());
// methods that build something new still return it
local m = [1, 2].map(@(v) v + 1);
p(m[1] + " " + [1, 2, 3].filter(@(i, v) v != 2).len() + " " + [3, 4].reduce(@(acc, v) acc + v));

// errors thrown inside a sort comparator
foreach (thrown in [42, null, [1], "own text"]) {
  try {
    [3, 1, 2].sort(function(x, y) { throw thrown; });
  } catch (e) {
    p(typeof e + ": " + e);
  }
}
try { [3, 1, 2].sort(@(x, y) x.missing); } catch (e) { p(e); }
