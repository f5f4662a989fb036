// String building: format() into many small strings, then concatenation.
local out = [];
for (local i = 0; i < 200000; i++) out.append(format("%d:%s:%.2f", i, "item", i * 0.25));
local total = 0;
foreach (s in out) total += s.len();
local line = "";
for (local i = 0; i < 5000; i++) line += i;
print(total + " " + line.len() + "\n");
