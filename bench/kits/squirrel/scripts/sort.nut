// Sort 1M pseudo-random integers with the array's built-in sort.
local n = 1000000;
local a = array(n);
local x = 12345;
for (local i = 0; i < n; i++) {
  x = (x * 1103515245 + 12345) % 2147483648;
  a[i] = x;
}
a.sort();
local ok = true;
for (local i = 1; i < n; i++) {
  if (a[i - 1] > a[i]) { ok = false; break; }
}
print(ok + "\n");
