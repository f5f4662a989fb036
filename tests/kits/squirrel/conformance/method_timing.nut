// A benchmark in the shape of the language's own samples: methods declared
// outside their class, a loop over them, and the run timed with clock(),
// which the sq tool provides with the rest of the system library.
class Counter {
	count = 0
	step = 0
}
function Counter::constructor(s) {
	step = s;
}
function Counter::bump() {
	count += step;
	return this;
}
function Counter::value() {
	return count;
}

local start = clock();
local c = Counter(3);
for (local i = 0; i < 20000; i++) c.bump();
local elapsed = clock() - start;
print(c.value() + "\n");
print(typeof start + " " + typeof elapsed + " " + (elapsed >= 0.0) + "\n");
