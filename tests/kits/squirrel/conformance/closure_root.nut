// '::name' reads the root table of the running closure: the machine's root
// table where it was made, or the table setroot gave it (getroot answers it).
function p(x) { print(x + "\n"); }
::where <- "machine root";
local other = { where = "other root" };
function readRoot() { return ::where; }
function makeReader() { return function() { return ::where; }; }
p(readRoot());
readRoot.setroot(other);
p(readRoot() + " " + (readRoot.getroot() == other));
// closures made inside take their maker's root
makeReader.setroot(other);
p(makeReader()());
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
