// + with a string operand converts the other operand, through _tostring for
// tables and instances, before any _add metamethod is considered.
class A {
  v = 1;
  function _tostring() { return "A" + v; }
}
print("[" + A() + "]\n");
print(A() + "!\n");
local num = {
  _add = function(o) { return "add called"; },
  _tostring = function() { return "num" + v; }
};
local n1 = { v = 3 }.setdelegate(num);
print(n1 + "\n");
print("<" + n1 + ">\n");
