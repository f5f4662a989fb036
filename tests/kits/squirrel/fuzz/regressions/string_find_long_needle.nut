local a = "a"; for (local i = 0; i < 20; i++) a += a;
local b = a.slice(0, 500000) + "b";
for (local i = 0; i < 3; i++) a.find(b);
