// A 20M-iteration numeric loop mixing integer and float arithmetic.
local acc = 0;
local sum = 0.0;
for (local i = 0; i < 20000000; i++) {
  acc += i % 7;
  sum += 0.5;
}
print(acc + " " + sum + "\n");
