// Error texts: comparisons of unlike values print the values (or the type
// where a value has no printed form), parameter checks name the allowed types,
// values cannot be cloned, and missing slots are named.
function p(x) { print(x + "\n"); }
function err(f) { try { f(); return "no error"; } catch (e) { return e; } }

p(err(@() [] < 1));
p(err(@() 1.5 < "a"));
p(err(@() {} > 2));
p(err(@() "a" <= 2.5));
p(err(@() 3 >= "b"));
p(err(@() true <=> 1));
p(err(@() null < 1) + " " + (null < 1));
p(err(function() { local x = "s"; if (x < 10) return 1; return 0; }));
p(err(function() { local x = []; while (x > 7) {} }));
p(err(@() [1, "a"].sort()));
p(err(@() [[], 1].sort()));
p(err(@() 10 > [1, 2]));

p(err(@() "abc".slice("x")));
p(err(@() "abc".slice(0, []) ));
p(err(@() [1, 2].insert("0", 5)));
p(err(@() array("three")));
p(err(@() [3, 1].sort(5)));
p(err(@() "abc".find(3)));
p(err(@() (65).tochar("x")));
p(err(@() format(7)));
p(err(@() regexp(1)));

foreach (v in [5, "abc", 2.5, false, null]) p(err(@() clone v));
p(typeof clone [1] + " " + typeof clone {} );

local t = { present = 1 };
p(err(function() { delete t.missing; }));
p(err(function() { t.missing = 1; }));
p(err(function() { return t.missing; }));
p(err(function() { t[7] = 1; }));
p(err(function() { return t[2.5]; }));

// a raw read does not name the key; a class's metamethods are no slots
class WithAdd { x = 1; function _add(o) { return this; } }
local inst = WithAdd();
p(err(@() t.rawget("missing")));
p(err(@() t.rawget(7)));
p(err(@() WithAdd.rawget("_add")));
p(err(@() WithAdd.rawget("_tostring")));
p(err(@() inst.rawget("missing")));
p(WithAdd.rawget("x") + " " + t.rawin("missing") + " " + WithAdd.rawin("_add"));
p(err(@() WithAdd._add));
p(err(@() inst._tostring));
