function p(x) { print(x + "\n"); }
// closures: roots and environments
local tbl = { x = 5 };
local f = function() { return 1; };
f.setroot(tbl);
p(f.getroot() == tbl);
p(f.getinfos().native);
// classes before their first instance
class C { a = 1; }
p(C.rawget("a"));
C.rawset("a", 2);
C.newmember("b", 3);
C.rawnewmember("c", 4, null, true);
p(C.setattributes("a", { doc = "member a" }));
p(C.getattributes("a").doc);
p(C.rawin("b"));
p(C.c);
// instances
local i = C();
p(i.a + " " + i.b + " " + i.c);
p(i.rawget("a"));
i.rawset("a", 9);
p(i.a);
p(i.rawin("a"));
p(i.getclass() == C);
// printed forms of objects without _tostring
p(({}).tostring().slice(0, 9));
p(([]).tostring().slice(0, 9));
p(C.tostring().slice(0, 9));
// stack information
function where() {
  local info = getstackinfos(2);
  return info.func + ":" + info.line + ":" + info.src;
}
function caller() {
  local r = where(); return r;  // a tail call would hand its frame to where()
}
p(caller());
function withLocals(a) { local b = a * 2; return getstackinfos(1).locals.b; }
p(withLocals(21));
p(getstackinfos(100));
// threads can be woken with an error
local log = [];
local th = newthread(function() {
  try { suspend("waiting"); } catch (e) { log.append("caught " + e); }
  return "end";
});
p(th.call());
th.wakeupthrow("boom", false);
p(log[0]);
p(th.getstatus());
// error() writes to standard error only
error("this goes to standard error\n");
// root table swap for newly compiled code
local newroot = { marker = "new" };
local old = setroottable(newroot);
local compiled = compilestring("return ::marker;");
local seen = compiled();
setroottable(old);
p(seen);
p(getroottable() == old);
// garbage
collectgarbage();
p(resurrectunreachable());
local cyc = {};
cyc.me <- cyc;
cyc = null;
p(typeof resurrectunreachable());
