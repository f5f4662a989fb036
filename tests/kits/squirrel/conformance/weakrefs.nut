function p(x) { print(x + "\n"); }
local tt = {};
local weakobj = tt.weakref();
p(typeof(weakobj));
p(typeof(weakobj.ref()));
p((5).weakref());
p((2.5).weakref());
tt = null;
p(weakobj.ref());
class Thing {}
local inst = Thing();
local w = inst.weakref();
p(w.ref() == inst);
inst = null;
p(w.ref());
