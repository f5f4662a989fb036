// 'default' ends a switch; _nexti must hand back indexes that can be read.
function p(x) { print(x + "\n"); }
function compileError(src) {
  try { compilestring(src); return "compiled"; } catch (e) { return e; }
}
p(compileError("switch (1) { default: break; case 1: break; }"));
p(compileError("switch (1) { case 1: break; default: break; }"));
p(compileError("switch (1) { default: print(1); default: print(2); }"));

class Counter {
  items = null;
  constructor() { items = ["a", "b"]; }
  function _nexti(prev) {
    if (prev == null) return 0;
    if (prev < items.len() - 1) return prev + 1;
    return null;
  }
  function _get(idx) {
    if (typeof idx == "integer" && idx < items.len()) return items[idx];
    throw null;
  }
}
foreach (i, v in Counter()) p(i + "=" + v);

class Broken {
  function _nexti(prev) { return prev == null ? "nothing here" : null; }
}
try { foreach (k, v in Broken()) p("never"); } catch (e) { p(e); }
