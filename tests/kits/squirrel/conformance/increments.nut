// Postfix increments used as statements, loop steps and inside larger expressions.
local i = 0, j = 5, k = 0, t = [];
i++; j--;
for (local n = 0; n < 3; n++, k++) t.append(n);
local x = i++ + 10;
local y = (j++, j--);
local z = true && k++;
local w = false || k--;
for (k++; k < 5; ) k++;
print(i + " " + j + " " + k + " " + t.len() + " " + x + " " + y + " " + z + " " + w + "\n");
