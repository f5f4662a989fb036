function p(x) { print(x + "\n"); }
const LIMIT = 10;
const NAME = "sq";
const RATIO = 1.5;
enum Stuff { first, second, third }
enum Mixed { first = 10, second = "string", third = 1.2 }
p(LIMIT);
p(NAME);
p(RATIO);
p(Stuff.first);
p(Stuff.second);
p(Stuff.third);
p(Mixed.first);
p(Mixed.second);
p(Mixed.third);
p(LIMIT * 2);
local x = Stuff.third * 2;
p(x);
local ct = getconsttable();
p(ct.LIMIT);
p(typeof ct.Stuff);
p(ct.Mixed.second);
::LIMIT <- "global";
p(LIMIT);
p(::LIMIT);
function usesConst() { return NAME + LIMIT; }
p(usesConst());
getconsttable()["later"] <- 99;
p(compilestring("return later;")());
