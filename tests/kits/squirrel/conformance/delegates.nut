function p(x) { print(x); print("\n"); }
local proto = {
  greet = function() { return "hello " + name; }
};
local obj = { name = "bob" }.setdelegate(proto);
p(obj.greet());
p(obj.getdelegate() == proto);
p("greet" in obj);  // own slots only: the delegate's method is not "in" the object
p(obj.rawin("greet"));
local d = {}.setdelegate({ _get = function(k) { return "default:" + k; } });
p(d.anything);
local store = {};
local s = {}.setdelegate({ _set = function(k, v) { store[k] <- v * 2; return v; } });
s.foo = 21;
p(store.foo);
p(s.rawin("foo"));
local created = [];
local n = {}.setdelegate({ _newslot = function(k, v) { created.append(k + "=" + v); } });
n.a <- 1;
p(created[0]);
local dels = [];
local dt = { x = 1 }.setdelegate({ _delslot = function(k) { dels.append(k); } });
delete dt.x;
p(dels[0]);
p(dt.rawin("x"));
local num = {
  _add = function(o) { return v + o.v; },
  _sub = function(o) { return v - o.v; },
  _cmp = function(o) { return v <=> o.v; },
  _tostring = function() { return "num" + v; },
  _typeof = function() { return "num"; },
  _unm = function() { return -v; }
};
local n1 = { v = 3 }.setdelegate(num);
local n2 = { v = 4 }.setdelegate(num);
p(n1 + n2);
p(n2 - n1);
p(n1 < n2);
p(n1);
p(typeof n1);
p(-n1);
local callable = {}.setdelegate({ _call = function(...) { return vargv[vargv.len() - 1]; } });
p(callable(1, 2));
local comparable = {
  _cmp = function(other) {
    if (name < other.name) return -1;
    if (name > other.name) return 1;
    return 0;
  }
};
local a = { name = "Alberto" }.setdelegate(comparable);
local b = { name = "Wouter" }.setdelegate(comparable);
if (a > b) p("a>b"); else p("b<=a");
// a chain of delegates
local grand = { level = "grand" };
local parent = {}.setdelegate(grand);
local child = {}.setdelegate(parent);
p(child.level);
child.setdelegate(null);
p(child.getdelegate());
