// Tables keep insertion order and every value while they grow, shrink and
// squeeze out deleted slots.
function p(x) { print(x + "\n"); }
function summary(t) {
  local keys = "", n = 0, sum = 0;
  foreach (k, v in t) {
    if (n < 6) keys += k + ",";
    n++;
    sum += v.len();
  }
  return n + " " + sum + " " + keys;
}

local t = {};
for (local i = 0; i < 3000; i++) t["k" + i] <- "v" + i;
p(summary(t));
for (local i = 0; i < 3000; i += 2) delete t["k" + i];
p(summary(t));
// growth after deletions compacts the slots without losing order
for (local i = 0; i < 3000; i++) t["n" + i] <- [i, i];
p(summary(t));
p(t.k2999 + " " + t.n0[1] + " " + t.n2999[0] + " " + ("k0" in t) + " " + ("k1" in t));
// delete nearly everything, then refill: the table shrinks and grows again
foreach (k, v in clone t) if (k != "k1") delete t[k];
p(summary(t));
for (local i = 0; i < 100; i++) t[i] <- "x";
p(summary(t));
// values that are the table's own entries survive a rehash they trigger
local u = { a = "first" };
for (local i = 0; i < 200; i++) u["c" + i] <- u.a + i;
p(u.len() + " " + u.c0 + " " + u.c199);
