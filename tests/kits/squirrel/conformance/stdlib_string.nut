function p(x) { print(x + "\n"); }
function join(arr, sep = ",") {
  local s = "";
  foreach (i, v in arr) { if (i) s += sep; s += v; }
  return s;
}
p(format("%s %d 0x%02X", "this is a test :", 123, 10));
p(format("[%5d][%-5d][%05d]", 42, 42, 42));
p(format("%x %X %o %c", 255, 255, 8, 65));
p(format("%.2f %g %e", 3.14159, 0.5, 1500.0));
p(format("%5.1f|%-8s|%.3s", 2.3, "ab", "abcdef"));
p(format("100%%"));
p(format("%i", 7));
p(format("%d", 2.9));
p(format("%f", 2));
p("[" + strip("  \t hi there \n ") + "]");
p("[" + lstrip("  hi  ") + "]");
p("[" + rstrip("  hi  ") + "]");
local parts = split("1.2-3;4/5", ".-/;");
p(parts.len());
p(join(parts));
local gaps = split("a,,b,", ",");
p(gaps.len() + ":" + join(gaps, "|"));
p(escape("tab\tnl\nq\"bs\\"));
p(startswith("squirrel", "squ"));
p(startswith("squirrel", "rel"));
p(endswith("squirrel", "rel"));
p(endswith("rel", "squirrel"));
local ex = regexp(@"(\d+) ([a-zA-Z]+)(\p)");
local str = "stuff 123 Test;";
local res = ex.capture(str);
foreach (i, val in res) p(format("match number[%02d] %s", i, str.slice(val.begin, val.end)));
local ex2 = regexp("[a-zA-Z]+");
local string = "123 Test;";
local r2 = ex2.search(string);
p(string.slice(r2.begin, r2.end));
p(r2.begin + "," + r2.end);
p(ex2.search("123 456") == null);
p(regexp("^[a-z]+$").match("hello"));
p(regexp("^[a-z]+$").match("hello1"));
p(regexp("[a-z]+").match("abc def"));
p(regexp("a|b").subexpcount());
p(regexp("(a)(b(c))").subexpcount());
local w = regexp(@"\w+");
local text = "one two  three";
local found = [];
local pos = 0;
local m = w.search(text, pos);
while (m != null) {
  found.append(text.slice(m.begin, m.end));
  m = w.search(text, m.end);
}
p(join(found, "|"));
p(typeof ex);
p(regexp(@"x{2,3}").capture("axxxxb")[0].end);
try { regexp("(unclosed"); } catch (e) { p("bad pattern caught"); }
try { format("%d"); } catch (e) { p(e); }
try { format("%d", "x"); } catch (e) { p(e); }
try { format("%s", 1); } catch (e) { p(e); }
