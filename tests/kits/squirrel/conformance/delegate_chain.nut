// Every table operation along a chain of delegates: obj -> mid -> root0.
function p(x) { print(x + "\n"); }
local root0 = { shared = 1, function describe() { return "shared=" + shared; } };
local mid = { middle = 2 }.setdelegate(root0);
local obj = { own = 3 }.setdelegate(mid);

// get: found two delegates away, with 'this' still the object
p(obj.shared + " " + obj.middle + " " + obj.own);
p(obj.describe());

// set: an existing slot anywhere down the chain takes the value
obj.shared = 5;
p(root0.shared + " " + obj.rawin("shared") + " " + mid.rawin("shared"));
obj.middle = 6;
p(mid.middle + " " + obj.rawin("middle"));
obj.own = 7;
p(obj.rawget("own"));
try { obj.nowhere = 1; } catch (e) { p(e); }

// newslot: always the object itself
obj.shared <- 8;
p(obj.rawget("shared") + " " + root0.shared);

// in and rawin: the object's own slots only, while reads walk the chain
p(("middle" in obj) + " " + obj.rawin("middle") + " " + ("nowhere" in obj));

// delete: only the object's own slots
delete obj.shared;
p(obj.shared);
try { delete obj.middle; } catch (e) { p(e); }
p(mid.middle);

// a _set in the chain's first delegate handles slots found nowhere
local log = [];
local trap = { function _set(k, v) { log.append(k + "=" + v); } }.setdelegate(root0);
local leaf = { }.setdelegate(trap);
leaf.shared = 9;
leaf.fresh = 10;
p(root0.shared + " " + log.len() + " " + log[0]);

// tables without delegates
local plain = { };
try { plain.missing = 1; } catch (e) { p(e); }
try { delete plain.missing; } catch (e) { p(e); }
