// 5M method calls on instances of a derived class (half of them through base).
class Shape {
  area = 0;
  function get() { return area; }
  function add(x) { area += x; return this; }
}
class Square extends Shape {
  side = 2;
  function get() { return base.get() + side; }
}
local s = Square();
local total = 0;
for (local i = 0; i < 2500000; i++) {
  s.add(1);
  total += s.get();
}
print(total + "\n");
