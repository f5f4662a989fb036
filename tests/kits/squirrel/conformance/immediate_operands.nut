// Small integer constants on the right of a comparison or of + - * / % are
// carried inside the instruction; every operand type must still behave as
// with a constant held in a register.
function p(x) { print(x + "\n"); }

class Num {
  v = 0;
  constructor(x) { v = x; }
  function _add(o) { return "add:" + v + "+" + o; }
  function _sub(o) { return "sub:" + v + "-" + o; }
  function _mul(o) { return "mul:" + v + "*" + o; }
  function _div(o) { return "div:" + v + "/" + o; }
  function _modulo(o) { return "mod:" + v + "%" + o; }
  function _cmp(o) { return v < o ? -1 : v > o ? 1 : 0; }
}

local values = [7, -7, 2.5, -2.5, 0, 9223372036854775807, -9223372036854775807 - 1, "s", null, true, Num(3)];
foreach (v in values) {
  local row = [];
  foreach (f in [
    function(x) { return x + 3; }, function(x) { return x - 3; }, function(x) { return x * 3; },
    function(x) { return x / 3; }, function(x) { return x % 3; }, function(x) { return x / -2; },
    function(x) { return x % -2; }, function(x) { return x + 2147483647; }, function(x) { return x - -2147483648; },
    function(x) { return x * 2147483648; }, function(x) { return x / 0; }, function(x) { return x % 0; },
    function(x) { return x < 3; }, function(x) { return x <= 3; }, function(x) { return x > 3; },
    function(x) { return x >= 3; }, function(x) { return x < -2147483648; }, function(x) { return x > 2147483647; },
    function(x) { if (x < 3) return "lt"; return "ge"; }, function(x) { if (x >= 0) return "nn"; return "neg"; },
    function(x) { local b = x > 3; return b; }, function(x) { local t = [x]; return t[0] <= 7; },
    function(x) { return (x + 1) * 2 - 5; }]) {
    try { row.append(f(v)); } catch (e) { row.append("E(" + e + ")"); }
  }
  local s = "";
  foreach (i, r in row) s += (i ? " | " : "") + r;
  p(s);
}

// a comparison stored into the register of its own left operand
local a = 10;
a = a > 5;
p(a);
local z = 4;
local c = (z * 2) < 9;
p(c + " " + z);
local n = 0;
for (local i = 0; i < 10; i += 3) n++;
while (n > 0) n -= 2;
p(n);
