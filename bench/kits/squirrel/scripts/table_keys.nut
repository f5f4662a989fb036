// Insert and look up 1M string keys (built by concatenation) and 1M integer
// keys in two tables, with `in` tests that hit and miss.
local n = 1000000;
local byName = {};
local byId = {};
for (local i = 0; i < n; i++) {
  byName["key" + i] <- i;
  byId[i * 7] <- i;
}
local sum = 0;
local hits = 0;
for (local i = 0; i < n; i++) {
  sum += byName["key" + i];
  sum += byId[i * 7];
  if (("key" + (i * 2)) in byName) hits++;
  if ((i * 3) in byId) hits++;
}
print(byName.len() + " " + byId.len() + " " + sum + " " + hits + "\n");
