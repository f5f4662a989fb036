// Blob positions and reads at the edges: seek reports failure instead of
// raising, short reads consume what is left, writeblob counts its bytes.
function p(x) { print(x + "\n"); }
local b = blob(4);
p(b.seek(2) + " " + b.tell());
p(b.seek(5) + " " + b.tell());
p(b.seek(-1) + " " + b.tell());
p(b.seek(-1, 'e') + " " + b.tell());
p(b.seek(-4, 'e') + " " + b.tell());
p(b.seek(-5, 'e') + " " + b.tell());
p(b.seek(1, 'c') + " " + b.tell());
p(b.seek(4, 'c') + " " + b.tell());
p(b.seek(4) + " " + b.tell() + " " + (b.eos() != null));

local c = blob();
c.writen(0x01020304, 'i');
c.writen(7, 'b');
c.seek(2);
try { c.readn('i'); } catch (e) { p("short read: " + c.tell() + " " + (c.eos() != null)); }
try { c.readn('b'); } catch (e) { p("at end: " + c.tell()); }
c.seek(3);
local rest = c.readblob(10);
p(rest.len() + " " + c.tell());
try { c.readblob(1); } catch (e) { p(e); }

local d = blob();
p(d.writeblob(c) + " " + d.len());
p(d.writeblob(blob()) + " " + d.len());
p(d.writeblob(d) + " " + d.len());

foreach (size in [-1, 3000000000]) {
  try { blob(size); } catch (e) { p(e); }
}
