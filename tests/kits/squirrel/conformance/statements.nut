function p(x) { print(x + "\n"); }
local a = 5;
if (a > 3) p("big"); else p("small");
if (a > 10) p("huge"); else if (a > 4) p("medium"); else p("tiny");
if (0) p("zero is true"); else p("zero is false");
if (0.0) p("0.0 true"); else p("0.0 false");
if ("") p("empty string is true");
if (null) p("null true"); else p("null false");
local n = 0;
while (n < 3) { p("while " + n); n++; }
do { p("do " + n); n++; } while (n < 3)
for (local i = 0; i < 10; i++) {
  if (i == 2) continue;
  if (i == 5) break;
  p("for " + i);
}
for (local i = 0, j = 10; i < j; i += 4, j -= 1) p(i + ":" + j);
foreach (v in [1, 2, 3]) p("v " + v);
foreach (i, v in ["a", "b"]) p(i + "=" + v);
foreach (i, c in "hi") p(i + ":" + c);
local t = {};
t.x <- 1; t.y <- 2; t.z <- 3;
foreach (k, v in t) p(k + "->" + v);
function sw(x) {
  switch (x) {
    case 1: return "one";
    case 2:
    case 3: return "two or three";
    case "s": return "string";
    default: return "other";
  }
}
p(sw(1)); p(sw(3)); p(sw("s")); p(sw(9));
local out = "";
switch (2) {
  case 1: out += "1";
  case 2: out += "2";
  case 3: out += "3"; break;
  case 4: out += "4";
}
p(out);
local total = 0;
for (local i = 0; i < 3; i++) {
  for (local j = 0; j < 3; j++) {
    if (j == 1) break;
    total += 10;
  }
  total += 1;
}
p(total);
{
  local scoped = "inner";
  p(scoped);
}
local w = 0;
while (true) { w++; if (w >= 4) break; }
p(w);
local res = "";
foreach (i, v in [5, 6, 7, 8]) { if (v % 2) continue; res += v; }
p(res);
local sum = 0;
for (;;) { sum++; if (sum == 3) break; }
p(sum);
