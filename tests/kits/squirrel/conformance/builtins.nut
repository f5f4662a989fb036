function p(x) { print(x + "\n"); }
::g <- 5;
p(getroottable().g);
p("g" in getroottable());
local f = compilestring("return 1 + 2;");
p(f());
local f2 = compilestring("return this.val;");
p(f2.call({ val = "ctx" }));
p(type(1.5));
p(type([]));
p(collectgarbage() >= 0);
p(_versionnumber_ >= 300);
p(_intsize_);
p(_floatsize_);
p(_charsize_);
p(typeof _version_);
local cyc = {};
cyc.self <- cyc;
cyc = null;
p(collectgarbage() >= 1);
print("no newline");
print("\n");
function named() { return getstackinfos(1).func; }
p(named());
p(array(4, 1).len());
local r = getroottable();
p(r.p == p);
p(typeof getconsttable());
local ok = true;
try { assert(1 == 1); } catch (e) { ok = false; }
p(ok);
