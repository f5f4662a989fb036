// Metamethods declared in a class body take effect but are not members.
function p(x) { print(x + "\n"); }
class V {
  x = 0;
  constructor(v) { x = v; }
  function _add(o) { return V(x + o.x); }
  function _tostring() { return "V(" + x + ")"; }
  function _unm() { return V(-x); }
  function _cmp(o) { return x <=> o.x; }
  function plain() { return "plain"; }
}
local a = V(1), b = V(2);
p((a + b).tostring() + " " + (a < b) + " " + (-a).tostring());
foreach (name in ["_add", "_tostring", "_unm", "_cmp", "plain", "x"]) {
  p(name + ": in=" + (name in V) + " rawin=" + V.rawin(name) + " instance in=" + (name in a));
}
local members = [];
foreach (k, v in V) members.append(k);
members.sort();
local text = "";
foreach (m in members) text += m + " ";
p(text);
try { a._add(b); } catch (e) { p(e); }
try { V._tostring; } catch (e) { p(e); }

// a derived class inherits the metamethods, still not as members
class W extends V {
  function _tostring() { return "W:" + x; }
  function _mul(o) { return base == null ? "no base in a metamethod" : "base"; }
  function tryBase() {
    try { return base._tostring(); } catch (e) { return e; }
  }
}
local w = W(5);
p(w.tostring() + " " + (w + a).tostring() + " " + (w * w));
p(w.tryBase());
