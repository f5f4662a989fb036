function p(x) { print(x + "\n"); }
// integer and float arithmetic, truncation toward zero
p(7 / 2);
p(-7 / 2);
p(7 % 3);
p(-7 % 3);
p(7 % -3);
p(7.0 / 2);
p(7 / 2.0);
p(typeof (4 / 2));
p(typeof (4 / 2.0));
p(1 + 2 * 3);
p((1 + 2) * 3);
p(10 - 2 - 3);
p(1.0 / 3);
p(-(3));
p(3 * 1.5);
p(-7.5 / 2);
p(2147483647 * 2);
// bitwise
p(5 & 3);
p(5 | 3);
p(5 ^ 3);
p(~5);
p(1 << 10);
p(-16 >> 2);
p(-16 >>> 60);
// comparison
p(2 <=> 2);
p((1 <=> 2) < 0);
p(("b" <=> "a") > 0);
p(1 == 1.0);
p(1 < 2.5);
p("abc" < "abd");
p(1 != 2);
p(null == null);
// logical
p(!null);
p(!0);
p(!1);
p(!0.0);
p(null || "x");
p("a" || "x");
p(null && "x");
p("a" && "x");
// in, instanceof, typeof
local t = { foo = 1, [123] = 2 };
p("foo" in t);
p(123 in t);
p("bar" in t);
local arr = [10, 20];
p(1 in arr);
p(2 in arr);
class A {}
class B extends A {}
local b = B();
p(b instanceof A);
p(b instanceof B);
p(A() instanceof B);
p(typeof null);
p(typeof 1);
p(typeof 1.5);
p(typeof true);
p(typeof "s");
p(typeof {});
p(typeof []);
p(typeof function() {});
p(typeof A);
p(typeof b);
p(typeof print);
// ternary
p(5 > 3 ? "yes" : "no");
p(0 ? "yes" : "no");
// increments and compound assignment
local i = 5;
p(i++);
p(i);
p(++i);
p(i--);
p(--i);
local x = 10;
x += 5; p(x);
x -= 3; p(x);
x *= 2; p(x);
x /= 5; p(x);
x %= 3; p(x);
// string concatenation converts the other operand
p("n=" + 5);
p(5 + "=n");
p("f=" + 2.5);
p("b=" + true);
p("z=" + null);
p(1 + 2 + "3");
p("1" + 2 + 3);
