// '::name' reads the machine's root table (getroottable()), whatever root a
// closure was given with setroot; getroot() still answers what setroot set.
function p(x) { print(x + "\n"); }
::where <- "machine root";
local other = { where = "other root" };
function readRoot() { return ::where; }
function makeReader() { return function() { return ::where; }; }
p(readRoot());
readRoot.setroot(other);
p(readRoot() + " " + (readRoot.getroot() == other));
// closures made inside read the machine's root too
makeReader.setroot(other);
p(makeReader()());
// writing through '::' goes to the machine's root as well
function writeRoot() { ::written <- "here"; }
writeRoot.setroot(other);
writeRoot();
p(::written + " " + ("written" in other));
// the machine's root itself was never replaced
p(::where + " " + (getroottable() == readRoot.getroot()));
