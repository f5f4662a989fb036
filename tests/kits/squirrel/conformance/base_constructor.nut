class BaseClass {
  constructor()
  {
    ::print("Base constructor\n");
  }
}
class ChildClass extends BaseClass {
  constructor()
  {
    base.constructor();
    ::print("Child constructor\n");
  }
}
local test = ChildClass();
class Named {
  name = null;
  constructor(n) { name = n; }
}
class Tagged extends Named {
  tag = null;
  constructor(n, t) { base.constructor(n); tag = t; }
}
local x = Tagged("a", "b");
::print(x.name + x.tag + "\n");
