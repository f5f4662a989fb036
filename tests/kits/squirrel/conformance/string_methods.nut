// String indexing and methods at their edges.
function p(x) { print(x + "\n"); }
local s = "hello";
p(s[-1] + " " + s[-5] + " " + s[0] + " " + s[4]);
p((-1 in s) + " " + (-5 in s) + " " + (-6 in s) + " " + (5 in s) + " " + (4 in s));
foreach (i in [-6, 5]) {
  try { s[i]; } catch (e) { p(e); }
}
p(s.find("l") + " " + s.find("l", 3) + " " + s.find("l", 4) + " " + s.find("l", -1));
p(s.find("") + " " + s.find("", 4) + " " + s.find("", 5) + " " + s.find("", -1) + " " + "".find(""));
p(s.find("lo", 3) + " " + s.find("hello", 0) + " " + s.find("hello!", 0));
p("Hello World".toupper() + " " + "Hello World".tolower());
p("hello world".toupper(6) + " " + "HELLO WORLD".tolower(0, 5) + " " + "abcdef".toupper(2, 4));
foreach (range in [[-1, 2], [2, 1], [0, 99]]) {
  try { "abc".toupper(range[0], range[1]); } catch (e) { p(e); }
}
foreach (text in ["12", "0x10", "1.5", "1e2", "-7", "  3", "010"]) {
  p(text + " -> " + text.tofloat() + " " + typeof text.tofloat());
}
try { "abc".tofloat(); } catch (e) { p(e); }
// a start after the end, also after the default end
foreach (range in [[3, 1], [4, null], [1, 1], [0, 4]]) {
  try {
    local s2 = range[1] == null ? "abc".tolower(range[0]) : "abc".tolower(range[0], range[1]);
    p("ok " + s2);
  } catch (e) { p(e); }
}
