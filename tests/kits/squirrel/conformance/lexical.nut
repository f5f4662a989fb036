// single line comment
/* block
   comment */
# hash comment
function p(x) { print(x + "\n"); }
p(34);
p(0xFF);
p(0x7FFFFFFFFFFFFFFF);
p(0753);
p('a');
p('\n');
p('\\');
p(1.52);
p(1.e2);
p(1.e-2);
p(2.5e3);
p(0.5);
p("I'm a string");
p("tab[\t] quote[\"] backslash[\\] single[\']");
p("hex[\x41\x42]");
p("a\0b".len());
p(@"verbatim \n stays");
p(@"say ""hi""");
p(@"two
lines");
p("line " + __LINE__);
local s = "semi"; local t = "colon"
p(s + t)
p(__FILE__)
