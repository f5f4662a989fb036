// Weak references read as their object on every read path: table slots,
// array items (also in foreach), instance members and class statics; only the
// slot itself holds the weak reference.
function p(x) { print(x + "\n"); }
local target = { name = "target" };
local w = target.weakref();

local t = { ref = w };
p(typeof t.ref + " " + t.ref.name + " " + t["ref"].name + " " + t.rawget("ref").name);
foreach (k, v in t) p("table foreach: " + typeof v);

local a = [w, 1];
p(typeof a[0] + " " + a[0].name);
foreach (i, v in a) p("array foreach " + i + ": " + typeof v);

class Holder {
  member = null;
  static shared = [null];
  function get() { return member; }
}
local h = Holder();
h.member = w;
p(typeof h.member + " " + h.member.name + " " + typeof h.get());
Holder.shared[0] = w;
class Keeper { static kept = null; }
Keeper.kept <- w;
p(typeof Keeper.kept + " " + typeof Keeper().kept);
foreach (k, v in Keeper) if (k == "kept") p("class foreach: " + typeof v);
p(typeof Holder.shared[0]);
