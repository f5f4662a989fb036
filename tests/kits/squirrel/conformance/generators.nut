function p(x) { print(x + "\n"); }
function gen(n) {
  for (local i = 1; i <= n; i++) yield i * 10;
  return null;
}
local g = gen(3);
p(typeof g);
p(resume g);
p(resume g);
p(g.getstatus());
p(resume g);
p(resume g);
p(g.getstatus());
foreach (i, v in gen(2)) p(i + ":" + v);
function fib() {
  local a = 0, b = 1;
  while (true) {
    yield a;
    local t = a + b;
    a = b;
    b = t;
  }
}
local f = fib();
local s = "";
for (local i = 0; i < 10; i++) s += (i ? " " : "") + (resume f);
p(s);
