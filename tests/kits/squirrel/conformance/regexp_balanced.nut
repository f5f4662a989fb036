// Balanced pairs (\m), the pattern compiler's error texts, and captures from
// the end of the text.
function p(x) { print(x + "\n"); }
function show(re, text) {
  local r = re.search(text);
  return r == null ? "no match" : text.slice(r.begin, r.end);
}
local paren = regexp(@"\m()");
p(show(paren, "ab (x, (y)) z"));
p(show(paren, "((a)(b)) c"));
p(show(paren, "open ( only"));
p(show(regexp(@"\m[]"), "x[1[2]3]y"));
p(show(regexp(@"f\m()"), "g() f(a(b)c) d"));
local cap = regexp(@"(\w+)\m{}").capture("key{v{w}}!");
p(cap.len() + " " + cap[1].begin + "-" + cap[1].end + " " + cap[0].end);

foreach (pattern in [@"abc\", @"a{x}", @"a{2,x}", @"(ab", @"ab)", @"*a", @"\m(", @"a|*"]) {
  try { regexp(pattern); p("compiled " + pattern); } catch (e) { p(e); }
}

local re = regexp("a");
p(re.capture("aaa", 3));
p(re.capture("aaa", 4));
p(re.capture("aaa", 2)[0].begin);

// a repeat at the very start of a pattern has nothing to repeat: it is itself
foreach (pattern in ["*a", "+", "?b?"]) {
  local r = regexp(pattern).search("xa*a+b?");
  p(pattern + " " + (r == null ? "no match" : r.begin + "-" + r.end));
}
p(regexp("**").match("***") + " " + regexp("*a").match("a"));
// a pattern that ends inside a class
foreach (pattern in ["[abc", "[", "[^", "[a-", @"[a\"]) {
  try { regexp(pattern); p("compiled " + pattern); } catch (e) { p(e); }
}
