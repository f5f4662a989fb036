function p(x) { print(x + "\n"); }
local t = { a = 1, inner = [1, 2] };
local c = clone t;
c.a = 2;
p(t.a + " " + c.a);
c.inner.append(3);
p(t.inner.len());
local proto = { kind = "proto" };
local d = { x = 1 }.setdelegate(proto);
local d2 = clone d;
p(d2.getdelegate() == proto);
class P {
  v = 0;
  list = null;
  constructor() { list = []; }
  function _cloned(orig) { list = clone orig.list; }
}
local p1 = P();
p1.v = 5;
p1.list.append(1);
local p2 = clone p1;
p2.v = 6;
p2.list.append(2);
p(p1.v + " " + p2.v);
p(p1.list.len() + " " + p2.list.len());
p(p2 instanceof P);
local arr = [1, [2]];
local arr2 = clone arr;
arr2[0] = 9;
arr2[1].append(3);
p(arr[0] + " " + arr[1].len());
// values are not objects: there is nothing to clone
foreach (v in [5, "s", 1.5, true, null]) {
  try { clone v; p("cloned"); } catch (e) { p(e); }
}
