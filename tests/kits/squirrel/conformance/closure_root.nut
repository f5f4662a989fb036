// '::name' reads the root table of the running closure: the machine's root
// table when it was made, or the table setroot gave it (getroot answers it).
function p(x) { print(x + "\n"); }
::where <- "machine root";
local other = { where = "other root" };
function readRoot() { return ::where; }
function makeReader() { return function() { return ::where; }; }
p(readRoot());
readRoot.setroot(other);
p(readRoot() + " " + (readRoot.getroot() == other));
// a closure made inside another takes the machine's root table as it is
// when the closure is made, not the root its maker was given
makeReader.setroot(other);
p(makeReader()());
local swapped = { where = "swapped root" };
local machine = setroottable(swapped);
local madeWhileSwapped = makeReader();
setroottable(machine);
p(madeWhileSwapped() + " " + (madeWhileSwapped.getroot() == swapped) + " " + makeReader()());
// writing through '::' goes to that root too
function writeRoot() { ::written <- "here"; }
writeRoot.setroot(other);
writeRoot();
p(other.written + " " + ("written" in getroottable()));
// a name the closure's root lacks is not looked up in the machine's
function readMissing() { return ::p; }
readMissing.setroot({});
try { readMissing(); } catch (e) { p("not in its root"); }
// the machine's root is unchanged for everyone else
p(::where + " " + (getroottable() == readRoot.getroot()));
