print("before\n");
local t = {};
function lookup(key) { local here = "local value"; return t[key]; }
lookup("missing");
print("after\n");
