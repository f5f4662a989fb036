// _cloned found through a table's delegate runs on the new table.
local proto = { _cloned = function(orig) { ::clonedFrom <- orig.x; this.copy <- true; } };
local d = { x = 1 }.setdelegate(proto);
local d2 = clone d;
print(::clonedFrom + "\n");
print(d2.rawin("copy") + " " + d.rawin("copy") + "\n");
