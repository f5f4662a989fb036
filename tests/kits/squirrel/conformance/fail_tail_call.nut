print("before\n");
function fails(depth) { local where = "callee"; return [][depth]; }
function hop(n) { if (n == 0) return fails(7); return hop(n - 1); }
function outer() { local mark = "outer"; local r = hop(50000); return r; }
outer();
print("after\n");
