function p(x) { print(x); print("\n"); }
class Animal {
  name = null;
  legs = 4;
  static count = [0];
  constructor(n) { name = n; count[0]++; }
  function speak() { return name + " makes " + sound(); }
  function sound() { return "a noise"; }
  function _tostring() { return "Animal(" + name + ")"; }
}
class Dog extends Animal {
  constructor(n) { name = n; count[0]++; tricks = []; }
  tricks = null;
  function sound() { return "woof"; }
  function speak() { return base.speak() + "!"; }
}
class Bird extends Animal {
  legs = 2;
}
local d = Dog("rex");
local b = Bird("tweety");
p(d.speak());
p(b.speak());
p(d.legs + " " + b.legs);
p(Animal.count[0]);
p(d);
p(d instanceof Animal);
p(d.getclass() == Dog);
p(Dog.getbase() == Animal);
p(Animal.getbase());
d.tricks.append("sit");
local d2 = Dog("fido");
p(d2.tricks.len());
p(d.rawin("name"));
p(Dog.rawin("speak"));
// attributes
class Attr </ tag = "cls" /> {
  </ doc = "the x" /> x = 1;
  y = 2;
}
p(Attr.getattributes(null).tag);
p(Attr.getattributes("x").doc);
p(Attr.getattributes("y"));
// operator metamethods
class Vec {
  x = 0; y = 0;
  constructor(a, b) { x = a; y = b; }
  function _add(o) { return Vec(x + o.x, y + o.y); }
  function _sub(o) { return Vec(x - o.x, y - o.y); }
  function _mul(k) { return Vec(x * k, y * k); }
  function _div(k) { return Vec(x / k, y / k); }
  function _modulo(k) { return Vec(x % k, y % k); }
  function _unm() { return Vec(-x, -y); }
  function _tostring() { return "(" + x + "," + y + ")"; }
  function _cmp(o) { return (x + y) <=> (o.x + o.y); }
  function _typeof() { return "vec"; }
}
p(Vec(1, 2) + Vec(3, 4));
p(Vec(5, 5) - Vec(1, 2));
p(Vec(1, 2) * 3);
p(Vec(9, 6) / 3);
p(Vec(7, 8) % 3);
p(-Vec(1, 2));
p(Vec(1, 1) < Vec(2, 2));
p(Vec(3, 3) > Vec(1, 1));
p(Vec(1, 2) <= Vec(2, 1));
p(typeof Vec(0, 0));
class Callable { function _call(...) { return "called with " + vargv[vargv.len() - 1]; } }
local cobj = Callable();
p(cobj(5));
class Squares {
  n = 0;
  constructor(k) { n = k; }
  function _nexti(prev) {
    if (prev == null) return 0;
    if (prev + 1 < n) return prev + 1;
    return null;
  }
  function _get(i) { if (typeof i == "integer") return i * i; throw null; }
}
local sqs = "";
foreach (i, v in Squares(4)) sqs += i + "=" + v + " ";
p("[" + sqs + "]");
class Bag {
  items = null;
  constructor() { items = {}; }
  function _get(k) { if (k in items) return items[k]; throw null; }
  function _set(k, v) { items[k] <- v; return v; }
}
local bag = Bag();
bag.apples = 3;
p(bag.apples);
p(bag.items.apples);
// _inherited and _newmember
::inheritLog <- [];
class Base2 {
  function _inherited(attributes) { ::inheritLog.append("inherited"); }
}
class Derived2 extends Base2 {}
p(inheritLog.len());
p(inheritLog[0]);
::members <- [];
class Meta {
  function _newmember(index, value, attributes, isstatic) { ::members.append(index); }
}
class WithMeta extends Meta {
  a = 1;
  function b() {}
}
p(members.len());
p(members[0] + members[1]);
p(WithMeta.rawin("a"));
// static members are shared through the class
class Counter {
  static shared = "static value";
  function get() { return shared; }
}
p(Counter().get());
p(Counter.shared);
// instance() skips the constructor
class Made { v = "default"; constructor() { v = "constructed"; } }
p(Made.instance().v);
p(Made().v);
