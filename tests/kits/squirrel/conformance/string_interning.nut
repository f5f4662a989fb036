// Strings built at run time are the same string as a literal with the same
// text, however many strings come and go in between: table keys, equality and
// 'in' all depend on it.
function p(x) { print(x + "\n"); }
local t = {};
for (local i = 0; i < 50000; i++) t["key" + i] <- i;
// drop every other key, and let many short-lived strings pass through
for (local i = 0; i < 50000; i += 2) delete t["key" + i];
local scratch = 0;
for (local i = 0; i < 100000; i++) scratch += ("tmp" + i).len();
local found = 0, missing = 0, wrong = 0;
for (local i = 0; i < 50000; i++) {
  local k = "key" + i;
  if (k in t) {
    found++;
    if (t[k] != i || i % 2 == 0) wrong++;
  } else {
    missing++;
  }
}
p(t.len() + " " + found + " " + missing + " " + wrong + " " + scratch);
// the keys that remain are found through literals too, and iterate in insertion order
p(t.key1 + " " + t.key49999 + " " + ("key0" in t));
local order = [];
foreach (k, v in t) { order.append(v); if (order.len() == 3) break; }
p(order[0] + " " + order[1] + " " + order[2]);
// re-adding the dropped keys puts them after the survivors
for (local i = 0; i < 50000; i += 2) t["key" + i] <- -i;
local last = null;
foreach (k, v in t) last = k;
p(t.len() + " " + last + " " + t["key" + 48000]);
