// The comma operator evaluates left to right and yields the right operand.
local j = 0, k = 0;
for (local i = 0; i < 10; i++, j++) {
  k = i + j;
}
print(k + "\n");
local a, k2;
a = (k2 = 1, k2 + 2);
print(a + " " + k2 + "\n");
print((1, 2, "last") + "\n");
